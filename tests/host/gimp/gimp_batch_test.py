"""The GIMP filters in batch mode, in one gimp-console run: each effect at
its defaults and at another setting, the last values (the panel's
defaults before any run), a rectangular and an elliptical selection, a
16-bit, a float linear and a grey + alpha image, and options refused, each
held against fx apply of the same file.
    gimp_batch_test.py FX GIMP_PLUGIN WORK_FOLDER"""

import os
import shutil
import sys
import unittest

from gimp_harness import CASE_PROCEDURE, Gimp, fx_apply, read_png, scheme_string, test_image, write_png

FX, PLUGIN, WORK = sys.argv[1:4]

# (name, input, procedure arguments after the drawable, fx apply's options),
# run in this order; "last" cases run with the last values, which before any
# run are the panel's defaults.
EFFECT_CASES = [
    ("wave-last-first", "rgb", '"horizontal" "square" 3', []),
    ("wave-defaults", "rgb", '"vertical" "smooth" 50', []),
    ("wave-other", "rgb", '"horizontal" "triangular" 23', ["--direction", "horizontal", "--shape", "triangular",
                                                            "--amplitude", "23"]),
    ("wave-last-after", "rgb", '"vertical" "smooth" 50', ["--direction", "horizontal", "--shape", "triangular",
                                                          "--amplitude", "23"]),
    ("stucco-defaults", "rgb", '"top-right" 9 15 6 4242', ["--seed", "4242"]),
    ("stucco-other", "rgb", '"bottom-right" 3 5 9 7', ["--light", "bottom-right", "--brightness", "3",
                                                       "--spacing", "5", "--depth", "9", "--seed", "7"]),
    ("threshold-defaults", "rgb", "0 0 0 0", []),
    ("threshold-level", "rgb", "45 0 0 0", ["--level", "45"]),
    ("threshold-channels", "rgb", "0 30 60 0", ["--red-cyan", "30", "--green-magenta", "60"]),
    ("wind-defaults", "rgb", '"wind" "left" 99', ["--seed", "99"]),
    ("wind-other", "rgb", '"blast" "right" 12345', ["--method", "blast", "--direction", "right", "--seed", "12345"]),
    ("wave-grey-alpha", "la", '"horizontal" "square" 15', ["--direction", "horizontal", "--shape", "square",
                                                           "--amplitude", "15"]),
    ("wind-grey-alpha", "la", '"stagger" "right" 5', ["--method", "stagger", "--direction", "right", "--seed", "5"]),
    ("threshold-grey-alpha", "la", "50 0 0 0", ["--level", "50"]),
    ("wave-16-bit", "rgb16", '"horizontal" "smooth" 12', ["--direction", "horizontal", "--amplitude", "12"]),
    ("stucco-16-bit", "rgb16", '"top" 6 6 4 321', ["--light", "top", "--brightness", "6", "--spacing", "6",
                                                   "--depth", "4", "--seed", "321"]),
]
# An 8-bit image turned float linear for the run and back for the export:
# the run reads and writes it through the same 8-bit perceptual format.
FLOAT_CASE = ("wind-float-linear", '"blast" "left" 808', ["--method", "blast", "--seed", "808"])
RECTANGLE = (17, 9, 61, 47)  # x, y, width, height
ELLIPSE = (30, 20, 90, 64)


def no_selection(_name):
    return "(lambda (img) #t)"


def select(kind, x, y, w, h):
    return "(lambda (img) (gimp-image-select-%s img CHANNEL-OP-REPLACE %d %d %d %d))" % (kind, x, y, w, h)


def apply(procedure, arguments, mode="RUN-NONINTERACTIVE"):
    return "(lambda (img drw) (%s %s img drw %s))" % (procedure, mode, arguments)


def reduced(png):
    """A 16-bit PNG's samples as fx reads them into 8 bits."""
    if png.depth == 8:
        return png.rows
    return [[(v * 255 + 32767) // 65535 for v in row] for row in png.rows]


class GimpBatch(unittest.TestCase):
    @staticmethod
    def path(name):
        return os.path.join(WORK, name)

    @classmethod
    def setUpClass(cls):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)
        write_png(cls.path("rgb.png"), test_image(151, 97, 3))
        write_png(cls.path("la.png"), test_image(120, 80, 2))
        write_png(cls.path("rgb16.png"), test_image(90, 70, 3, depth=16))
        batches = []
        p = cls.path
        for name, source, arguments, _ in EFFECT_CASES:
            procedure = "plug-in-fx-" + name.split("-")[0]
            mode = "RUN-WITH-LAST-VALS" if "-last-" in name else "RUN-NONINTERACTIVE"
            batches.append("(fx-case %s %s %s %s)" % (scheme_string(p(source + ".png")), scheme_string(p(name + ".png")),
                                                      no_selection(name), apply(procedure, arguments, mode)))
        name, arguments, _ = FLOAT_CASE
        batches.append(
            "(fx-case %s %s (lambda (img) (gimp-image-convert-precision img PRECISION-FLOAT-LINEAR))"
            " (lambda (img drw) (plug-in-fx-wind RUN-NONINTERACTIVE img drw %s)"
            " (gimp-image-convert-precision img PRECISION-U8-GAMMA)))"
            % (scheme_string(p("rgb.png")), scheme_string(p(name + ".png")), arguments))
        batches.append("(fx-case %s %s %s %s)" % (scheme_string(p("rgb.png")), scheme_string(p("rectangle.png")),
                                                  select("rectangle", *RECTANGLE),
                                                  apply("plug-in-fx-wave", '"horizontal" "smooth" 20')))
        # The ellipse's mask is exported beside the result.
        batches.append(
            "(fx-case %s %s %s (lambda (img drw) (plug-in-fx-stucco RUN-NONINTERACTIVE img drw \"left\" 5 4 8 11)"
            " (fx-export img (car (gimp-selection-save img)) %s)))"
            % (scheme_string(p("rgb.png")), scheme_string(p("ellipse.png")), select("ellipse", *ELLIPSE),
               scheme_string(p("ellipse-mask.png"))))
        # Refused: the error is the batch's; the same call caught, and the
        # image exported as it then is.
        batches.append("(fx-case %s %s %s %s)" % (scheme_string(p("rgb.png")), scheme_string(p("never.png")),
                                                  no_selection(""), apply("plug-in-fx-wave", '"vertical" "smooth" 101')))
        batches.append(
            "(fx-case %s %s %s (lambda (img drw) (catch #f (plug-in-fx-threshold RUN-NONINTERACTIVE img drw 40 20 0 0))))"
            % (scheme_string(p("rgb.png")), scheme_string(p("refused.png")), no_selection("")))
        batches.append("(fx-case %s %s %s %s)" % (scheme_string(p("rgb.png")), scheme_string(p("never.png")),
                                                  no_selection(""), apply("plug-in-fx-wind", '"wind" "left" 65536')))
        cls.status, cls.output = Gimp(WORK, PLUGIN).run(["(begin %s %s)" % (CASE_PROCEDURE, b) for b in batches])

    def assert_same_pixels(self, got, want, what):
        self.assertEqual((got.width, got.height, got.channels), (want.width, want.height, want.channels), what)
        for y in range(want.height):
            if got.rows[y] != want.rows[y]:
                x = next(i for i, (a, b) in enumerate(zip(got.rows[y], want.rows[y])) if a != b) // want.channels
                self.fail("%s: pixel (%d, %d) is %s, fx apply gives %s" % (what, x, y, got.pixel(x, y),
                                                                          want.pixel(x, y)))

    def test_gimp_ran(self):
        self.assertEqual(self.status, 0, self.output)

    def test_each_effect_equals_fx_apply(self):
        for name, source, _, options in EFFECT_CASES:
            with self.subTest(name):
                fx_apply(FX, options + [name.split("-")[0], self.path(source + ".png"), "-o",
                                        self.path(name + "-fx.png")])
                got, want = read_png(self.path(name + ".png")), read_png(self.path(name + "-fx.png"))
                source_png = read_png(self.path(source + ".png"))
                # At the image's own precision; fx's 8-bit result in it exactly.
                self.assertEqual(got.depth, source_png.depth, name)
                if got.depth == 16:
                    self.assertTrue(all(v % 257 == 0 for row in got.rows for v in row), name)
                got.rows = reduced(got)
                self.assert_same_pixels(got, want, name)

    def test_float_linear_image_equals_fx_apply(self):
        name, _, options = FLOAT_CASE
        fx_apply(FX, options + ["wind", self.path("rgb.png"), "-o", self.path(name + "-fx.png")])
        self.assert_same_pixels(read_png(self.path(name + ".png")), read_png(self.path(name + "-fx.png")), name)

    def test_effects_change_the_images(self):
        # The comparisons above mean something only if the runs did.
        for name in ("wave-last-first", "wave-other", "wave-last-after", "stucco-defaults", "threshold-level", "wind-other", "wave-grey-alpha"):
            source = next(c[1] for c in EFFECT_CASES if c[0] == name)
            with self.subTest(name):
                self.assertNotEqual(read_png(self.path(name + ".png")).rows, read_png(self.path(source + ".png")).rows)

    def test_rectangle_equals_fx_apply_region(self):
        x, y, w, h = RECTANGLE
        fx_apply(FX, ["--direction", "horizontal", "--amplitude", "20", "--region", "%dx%d+%d+%d" % (w, h, x, y),
                      "wave", self.path("rgb.png"), "-o", self.path("rectangle-fx.png")])
        self.assert_same_pixels(read_png(self.path("rectangle.png")), read_png(self.path("rectangle-fx.png")),
                                "rectangle")

    def test_ellipse_changes_nothing_outside_its_mask(self):
        got, source = read_png(self.path("ellipse.png")), read_png(self.path("rgb.png"))
        mask = read_png(self.path("ellipse-mask.png"))
        inside = [(x, y) for y in range(mask.height) for x in range(mask.width) if mask.rows[y][x] > 0]
        xs, ys = [p[0] for p in inside], [p[1] for p in inside]
        x0, y0 = min(xs), min(ys)
        fx_apply(FX, ["--light", "left", "--brightness", "5", "--spacing", "4", "--depth", "8", "--seed", "11",
                      "--region", "%dx%d+%d+%d" % (max(xs) - x0 + 1, max(ys) - y0 + 1, x0, y0), "stucco",
                      self.path("rgb.png"), "-o", self.path("ellipse-fx.png")])
        want = read_png(self.path("ellipse-fx.png"))
        changed = 0
        for y in range(source.height):
            for x in range(source.width):
                m = mask.rows[y][x]
                if m == 0:
                    self.assertEqual(got.pixel(x, y), source.pixel(x, y), (x, y))
                elif m == 255:
                    self.assertEqual(got.pixel(x, y), want.pixel(x, y), (x, y))
                    changed += got.pixel(x, y) != source.pixel(x, y)
        self.assertGreater(changed, 0)
        # Its corners lie outside the ellipse but inside its bounds.
        self.assertEqual(mask.rows[y0][x0], 0)

    def test_out_of_range_is_refused_with_fx_message(self):
        self.assertIn("--amplitude: '101' is outside 1..100", self.output)
        self.assertIn("--seed: '65536' is outside 0..65535", self.output)
        self.assertFalse(os.path.exists(self.path("never.png")))

    def test_refused_setting_changes_nothing(self):
        self.assertIn("--level and --red-cyan cannot be used together", self.output)
        self.assertEqual(read_png(self.path("refused.png")).rows, read_png(self.path("rgb.png")).rows)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
