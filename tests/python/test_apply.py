"""fx.apply over arrays and Pillow images gives what fx apply writes."""

import numpy
import pytest
from PIL import Image

import fx
from conftest import MODES, pixels

# Each effect at its panel's defaults and at one other setting.
SETTINGS = [
    ("wave", {}),
    ("wave", {"amplitude": 20, "direction": "horizontal", "shape": "square"}),
    ("stucco", {}),
    ("stucco", {"light": "bottom-left", "depth": 10, "spacing": 4}),
    ("threshold", {}),
    ("threshold", {"level": "60%"}),
    ("wind", {}),
    ("wind", {"method": "blast", "direction": "left"}),
]


def cli_args(options):
    return ["--{}={}".format(k.replace("_", "-"), v) for k, v in options.items()]


@pytest.mark.parametrize("channels", [1, 2, 3, 4], ids=lambda c: MODES[c])
@pytest.mark.parametrize("effect,options", SETTINGS, ids=lambda s: str(s))
def test_equals_fx_apply_of_the_same_png(fx_apply, effect, options, channels):
    image = pixels(41, 53, channels, seed=channels)
    kept = image.copy()
    got = fx.apply(effect, image, seed=1234, **options)
    assert got.shape == image.shape and got.dtype == numpy.uint8
    numpy.testing.assert_array_equal(got, fx_apply(effect, image, ["--seed=1234", *cli_args(options)]))
    numpy.testing.assert_array_equal(image, kept)


def test_region_is_fx_applys(fx_apply):
    image = pixels(40, 60, 3)
    got = fx.apply("wave", image, region=(5, 7, 30, 20), amplitude=9)
    numpy.testing.assert_array_equal(got, fx_apply("wave", image, ["--region=30x20+5+7", "--amplitude=9"]))
    numpy.testing.assert_array_equal(got, fx.apply("wave", image, region="30x20+5+7", amplitude=9))


def strided_views():
    rgba = pixels(60, 90, 4)
    yield "every other row and third column", pixels(80, 90, 3)[::2, ::3]
    yield "transposed", pixels(50, 40, 3).transpose(1, 0, 2)
    yield "upside down", pixels(30, 40, 2)[::-1]
    yield "colour of RGBA", rgba[:, :, :3]
    yield "grey of RGBA", rgba[:, :, 0]
    yield "window of a wider array", pixels(40, 100, 4)[5:35, 10:70]
    yield "Fortran order", numpy.asfortranarray(pixels(30, 20, 3))
    yield "one row broadcast", numpy.broadcast_to(pixels(1, 40, 3), (30, 40, 3))


@pytest.mark.parametrize("name,view", list(strided_views()), ids=[n for n, _ in strided_views()])
def test_strided_view_equals_its_contiguous_copy(name, view):
    copy = numpy.ascontiguousarray(view)
    got = fx.apply("wind", view, seed=5, method="stagger")
    assert got.shape == view.shape
    numpy.testing.assert_array_equal(got, fx.apply("wind", copy, seed=5, method="stagger"))


def test_one_channel_axis_is_grey():
    grey = pixels(30, 20, 1)
    got = fx.apply("stucco", grey[:, :, None], seed=3)
    assert got.shape == (30, 20, 1)
    numpy.testing.assert_array_equal(got[:, :, 0], fx.apply("stucco", grey, seed=3))


@pytest.mark.parametrize("channels", [1, 2, 3, 4], ids=lambda c: MODES[c])
def test_pillow_image_keeps_its_mode(channels):
    array = pixels(30, 40, channels)
    image = Image.fromarray(array, MODES[channels])
    got = fx.apply("wave", image, amplitude=7)
    assert isinstance(got, Image.Image) and got.mode == image.mode and got.size == image.size
    numpy.testing.assert_array_equal(numpy.asarray(got), fx.apply("wave", array, amplitude=7))


def test_progress_counts_the_whole_run_up_to_its_total():
    calls = []
    fx.apply("stucco", pixels(600, 500, 3), seed=2, depth=10, spacing=4, progress=lambda d, t: calls.append((d, t)))
    assert calls and calls[-1] == (3 * 600, 3 * 600)
    assert all(t == 3 * 600 for _, t in calls)
    assert [d for d, _ in calls] == sorted(d for d, _ in calls)


def test_help_lists_every_option_of_every_effect():
    for effect in fx.effects():
        assert "\n{}:\n".format(effect) in fx.apply.__doc__
        for option in fx.options(effect):
            assert "    {}=".format(option["name"]) in fx.apply.__doc__


def test_options_are_the_rows_fx_apply_takes():
    rows = {row["name"]: row for row in fx.options("threshold")}
    assert list(rows) == ["level", "red_cyan", "green_magenta", "blue_yellow"]
    assert rows["red_cyan"]["option"] == "--red-cyan" and rows["red_cyan"]["kind"] == "slider"
    wave = {row["name"]: row for row in fx.options("Wave")}
    assert wave["shape"]["choices"] == ["smooth", "square", "triangular"] and wave["shape"]["default"] == "smooth"
    low, high = wave["amplitude"]["range"]
    fx.apply("wave", pixels(8, 8, 3), amplitude=high)
    with pytest.raises(ValueError):
        fx.apply("wave", pixels(8, 8, 3), amplitude=high + 1)


def test_colour_only_settings_on_rgb(fx_apply):
    image = pixels(20, 30, 4)
    got = fx.apply("threshold", image, red_cyan=40, blue_yellow="70%")
    numpy.testing.assert_array_equal(got, fx_apply("threshold", image, ["--red-cyan=40", "--blue-yellow=70%"]))
