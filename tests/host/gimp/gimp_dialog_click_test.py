"""A filter's dialog in GIMP itself, worked with the mouse (run under
xvfb-run, xdotool): a setting changed in the panel and OK clicked applies
what fx apply gives with that setting; a setting changed while the preview
runs ends with the preview showing the newest setting's result.
    gimp_dialog_click_test.py FX GIMP_PLUGIN WORK_FOLDER TEST"""

import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

from gimp_harness import CASE_PROCEDURE, Gimp, fx_apply, read_png, scheme_string, test_image, window_titled, write_png

FX, PLUGIN, WORK = sys.argv[1:4]
PANEL_WIDTH, BORDER = 320, 12
# Centres of panel buttons, in the panel's own coordinates (fx panel).
WAVE_SQUARE = (98, 98)
STUCCO_BOTTOM_LEFT = (18, 82)


def click(window, width, x, y):
    """At (x, y) of the panel, which sits at the dialog's top right."""
    subprocess.run(["xdotool", "mousemove", "--window", window, str(width - BORDER - PANEL_WIDTH + x),
                    str(BORDER + y), "click", "1"], check=True)


def click_ok(window, width, height):
    subprocess.run(["xdotool", "mousemove", "--window", window, str(width - 55), str(height - 27), "click", "1"],
                   check=True)


def read_ppm(path):
    """A binary 8-bit PPM as (width, height, bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    assert fields[0] == b"P6" and fields[3] == b"255", (path, fields)
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:at + 1 + width * height * 3]


def preview_workers(exe):
    """The pids of the plug-in program's preview processes."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/cmdline" % entry, "rb") as cmdline:
                    args = cmdline.read().split(b"\0")
                if b"--fx-preview-worker" in args and os.path.realpath("/proc/%s/exe" % entry) == exe:
                    found.append(int(entry))
            except OSError:
                pass
    return found


def shown_part_of(shot, image):
    """Where the dialog's preview (at its top left) shows an exact part of
    `image`: (x, y) in the image, or None."""
    shot_width, _, shot_bytes = shot
    width, _, image_bytes = image
    row = lambda pixels, w, x, y, n: pixels[(y * w + x) * 3:(y * w + x + n) * 3]
    probe = row(shot_bytes, shot_width, 60, 100, 32)
    at = image_bytes.find(probe)
    while at >= 0:
        y, x = divmod(at // 3, width)
        if at % 3 == 0 and x + 32 <= width:
            x0, y0 = x - 60, y - 100
            if x0 + 30 >= 0 and y0 + 40 >= 0 and all(
                    row(shot_bytes, shot_width, 30, sy, 150) == row(image_bytes, width, x0 + 30, y0 + sy, 150)
                    for sy in range(40, 170)):
                return x0, y0
        at = image_bytes.find(probe, at + 1)
    return None


class GimpDialogClicks(unittest.TestCase):
    def setUp(self):
        self.work = os.path.join(WORK, self._testMethodName)
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.exe = os.path.realpath(PLUGIN)

    def start(self, script):
        process = Gimp(self.work, PLUGIN).start([script], gui=True)
        self.addCleanup(self.end, process)
        return process

    @staticmethod
    def end(process):
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.communicate()

    def dialog(self, process, title):
        found, deadline = None, time.monotonic() + 120
        while not found and process.poll() is None and time.monotonic() < deadline:
            time.sleep(0.2)
            found = window_titled(title)
        self.assertIsNotNone(found, "no %s dialog" % title)
        return found

    def test_ok_applies_the_setting_changed_in_the_panel(self):
        image, out, expected = (os.path.join(self.work, n) for n in ("picture.png", "out.png", "expected.png"))
        write_png(image, test_image(240, 180, 3))
        script = """(begin %s
          (let* ((img (car (gimp-file-load RUN-NONINTERACTIVE %s %s)))
                 (drw (car (gimp-image-get-active-drawable img))))
            (gimp-display-new img)
            (plug-in-fx-wave RUN-INTERACTIVE img drw "vertical" "smooth" 50)
            (fx-export img drw %s)
            (gimp-image-clean-all img)))""" % (CASE_PROCEDURE, scheme_string(image), scheme_string(image),
                                              scheme_string(out))
        process = self.start(script)
        window, width, height = self.dialog(process, "Wave")
        # Clicked at once: OK comes while the preview of the change runs.
        click(window, width, *WAVE_SQUARE)
        click_ok(window, width, height)
        process.wait(timeout=120)
        self.assertTrue(os.path.exists(out), "the drawable was not exported")
        fx_apply(FX, ["wave", image, "-o", expected, "--shape", "square"])
        self.assertEqual(read_png(out).rows, read_png(expected).rows)

    def test_preview_shows_a_change_made_while_it_runs(self):
        side = 4000
        source = os.path.join(self.work, "source.png")
        # The last values (seed 4321) are the interactive run's.
        script = """(begin %s
          (let* ((tiny (car (gimp-image-new 8 8 RGB)))
                 (dot (car (gimp-layer-new tiny 8 8 RGB-IMAGE "dot" 100 LAYER-MODE-NORMAL))))
            (gimp-image-insert-layer tiny dot 0 0)
            (plug-in-fx-stucco RUN-NONINTERACTIVE tiny dot "top-right" 9 15 6 4321))
          (let* ((img (car (gimp-image-new %d %d RGB)))
                 (drw (car (gimp-layer-new img %d %d RGB-IMAGE "picture" 100 LAYER-MODE-NORMAL))))
            (gimp-image-insert-layer img drw 0 0)
            (plug-in-plasma RUN-NONINTERACTIVE img drw 7 3.0)
            (fx-export img drw %s)
            (gimp-display-new img)
            (plug-in-fx-stucco RUN-INTERACTIVE img drw "top-right" 9 15 6 4321)))""" % (
            CASE_PROCEDURE, side, side, side, side, scheme_string(source))
        process = self.start(script)
        window, width, _ = self.dialog(process, "Stucco")

        first, deadline = [], time.monotonic() + 120
        while not first and time.monotonic() < deadline:
            first = preview_workers(self.exe)
            time.sleep(0.01)
        self.assertTrue(first, "the preview never ran")
        click(window, width, *STUCCO_BOTTOM_LEFT)

        old, new = (os.path.join(self.work, n) for n in ("old.ppm", "new.ppm"))
        fx_apply(FX, ["stucco", source, "-o", old, "--seed", "4321"])
        fx_apply(FX, ["stucco", source, "-o", new, "--seed", "4321", "--light", "bottom-left"])
        old, new = read_ppm(old), read_ppm(new)
        shot_path = os.path.join(self.work, "dialog.ppm")
        shown, deadline = None, time.monotonic() + 180
        while shown is None and time.monotonic() < deadline:
            time.sleep(0.5)
            subprocess.run(["import", "-window", window, "-depth", "8", shot_path], check=True)
            shown = shown_part_of(read_ppm(shot_path), new)
        self.assertIsNotNone(shown, "the preview never showed the newest setting's result")
        self.assertIsNone(shown_part_of(read_ppm(shot_path), old))
        self.assertFalse(set(first) & set(preview_workers(self.exe)), "the first preview run still goes on")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
