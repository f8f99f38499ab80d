"""Each filter's dialog in GIMP itself, on a display of its own (run under
xvfb-run): it opens over the image with its panel and preview, and a
screenshot of it is left for a person to look at.
    gimp_dialog_test.py GIMP_PLUGIN WORK_FOLDER SCREENSHOT_FOLDER"""

import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

from gimp_harness import Gimp, scheme_string, test_image, window_titled, write_png

PLUGIN, WORK, SCREENSHOTS = sys.argv[1:4]
# The arguments Script-Fu asks for; an interactive run takes its last values.
EFFECTS = [("wave", "Wave", '"vertical" "smooth" 50'), ("stucco", "Stucco", '"top-right" 9 15 6 1'),
           ("threshold", "Threshold", "0 0 0 0"), ("wind", "Wind", '"wind" "left" 1')]


class GimpDialog(unittest.TestCase):
    def test_each_dialog_opens_in_gimp(self):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)
        os.makedirs(SCREENSHOTS, exist_ok=True)
        image = os.path.join(WORK, "picture.png")
        write_png(image, test_image(240, 180, 3))
        for effect, title, arguments in EFFECTS:
            with self.subTest(effect):
                gimp = Gimp(os.path.join(WORK, effect), PLUGIN)
                script = ("(let* ((img (car (gimp-file-load RUN-NONINTERACTIVE %s %s)))"
                          " (drw (car (gimp-image-get-active-drawable img))))"
                          " (gimp-display-new img) (plug-in-fx-%s RUN-INTERACTIVE img drw %s))"
                          % (scheme_string(image), scheme_string(image), effect, arguments))
                process = gimp.start([script], gui=True)
                try:
                    found, deadline = None, time.monotonic() + 120
                    while not found and process.poll() is None and time.monotonic() < deadline:
                        time.sleep(0.2)
                        found = window_titled(title)
                    self.assertIsNotNone(found, "no %s dialog" % title)
                    window, width, height = found
                    # Beside the 320 x 240 panel, the preview.
                    self.assertGreater(width, 320 + 100)
                    self.assertGreater(height, 240)
                    time.sleep(2)  # the preview's first run and drawing
                    shot = os.path.join(SCREENSHOTS, "gimp-dialog-%s.png" % effect)
                    subprocess.run(["import", "-window", window, shot], check=True)
                    self.assertGreater(os.path.getsize(shot), 5000)
                finally:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.communicate()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
