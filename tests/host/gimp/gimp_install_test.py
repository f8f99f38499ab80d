"""cmake --install puts the GIMP plug-in in PREFIX/lib/gimp/2.0/plug-ins/fx/,
where, with the prefix moved and FX_PLUGIN_PATH unset, it finds fx's
plug-ins in PREFIX/lib/fx and gives what the installed fx apply gives.
    gimp_install_test.py CMAKE BUILD_DIR WORK_FOLDER"""

import os
import shutil
import subprocess
import sys
import unittest

from gimp_harness import CASE_PROCEDURE, Gimp, fx_apply, read_png, scheme_string, test_image, write_png

CMAKE, BUILD, WORK = sys.argv[1:4]


class GimpInstall(unittest.TestCase):
    def test_installed_plugin_finds_fx_plugins(self):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)
        staged, prefix = os.path.join(WORK, "staged"), os.path.join(WORK, "prefix")
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", staged], check=True, capture_output=True)
        os.rename(staged, prefix)
        plugin = os.path.join(prefix, "lib", "gimp", "2.0", "plug-ins", "fx", "fx")
        self.assertTrue(os.access(plugin, os.X_OK), plugin)
        os.environ.pop("FX_PLUGIN_PATH", None)
        source, out, want = (os.path.join(WORK, n) for n in ("in.png", "gimp.png", "fx.png"))
        write_png(source, test_image(64, 48, 3))
        script = "(begin %s (fx-case %s %s (lambda (img) #t) (lambda (img drw) (plug-in-fx-threshold " \
                 "RUN-NONINTERACTIVE img drw 0 20 70 40))))" % (CASE_PROCEDURE, scheme_string(source),
                                                               scheme_string(out))
        status, output = Gimp(WORK, plugin).run([script])
        self.assertEqual(status, 0, output)
        # GIMP's own plug-ins may fail to start on a bare machine; only ours
        # must say nothing of an error.
        self.assertIn("batch command executed successfully", output)
        ours = [line for line in output.lower().splitlines() if "error" in line and "fx" in line]
        self.assertEqual(ours, [], output)
        fx_apply(os.path.join(prefix, "bin", "fx"), ["threshold", "--red-cyan", "20", "--green-magenta", "70",
                                                     "--blue-yellow", "40", source, "-o", want])
        self.assertEqual(read_png(out).rows, read_png(want).rows)
        self.assertNotEqual(read_png(out).rows, read_png(source).rows)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
