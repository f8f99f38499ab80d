"""What fx.apply refuses: fx apply's words, before any pixel moves."""

import numpy
import pytest
from PIL import Image

import fx
from conftest import pixels, run_fx

# (effect, options, the same on fx apply's command line)
REFUSED = [
    ("wav", {}, []),
    ("blur", {}, []),
    ("wave", {"amplitude": 500}, ["--amplitude=500"]),
    ("wave", {"amplitude": "ten"}, ["--amplitude=ten"]),
    ("wave", {"shape": "round"}, ["--shape=round"]),
    ("wave", {"level": 3}, ["--level=3"]),
    ("wave", {"bogus": 3}, ["--bogus=3"]),
    ("threshold", {"level": 10, "red_cyan": 20}, ["--level=10", "--red-cyan=20"]),
    ("stucco", {"depth": -1}, ["--depth=-1"]),
]


def fx_usage_message(tmp_path, effect, args):
    source = tmp_path / "in.png"
    Image.fromarray(pixels(4, 4, 3)).save(source)
    status, err = run_fx("apply", effect, source, "-o", tmp_path / "out.png", *args)
    assert status == 2, err
    line = err.strip().splitlines()[-1]
    assert line.startswith("fx: usage: ")
    return line[len("fx: usage: ") :].rsplit(" (see 'fx ", 1)[0]


@pytest.mark.parametrize("effect,options,args", REFUSED, ids=lambda v: str(v))
def test_refused_with_fx_applys_message(tmp_path, effect, options, args):
    if effect == "wave" and "bogus" in options:
        # fx apply's parser knows no --bogus at all; fx.apply says whose options there are.
        expected = "--bogus is not an option of wave (its options: --direction, --shape, --amplitude)"
    else:
        expected = fx_usage_message(tmp_path, effect, args)
    image = pixels(16, 16, 3)
    kept = image.copy()
    calls = []
    with pytest.raises(ValueError) as refused:
        fx.apply(effect, image, progress=lambda d, t: calls.append(d), **options)
    assert str(refused.value) == expected
    assert calls == []
    numpy.testing.assert_array_equal(image, kept)


@pytest.mark.parametrize(
    "image,named",
    [
        (numpy.zeros((8, 8, 3), numpy.float64), "float64 8 x 8 x 3"),
        (numpy.zeros((8, 8, 3), numpy.uint16), "uint16 8 x 8 x 3"),
        (numpy.zeros((8, 8, 5), numpy.uint8), "uint8 8 x 8 x 5"),
        (numpy.zeros(8, numpy.uint8), "uint8 8"),
        ([[0, 1], [2, 3]], "list"),
    ],
    ids=["float", "uint16", "five channels", "one axis", "list"],
)
def test_other_arrays_raise_type_error_naming_what_is_taken(image, named):
    with pytest.raises(TypeError) as refused:
        fx.apply("wave", image)
    assert "numpy uint8 array" in str(refused.value) and named in str(refused.value)


def test_pillow_mode_without_a_layout_is_refused():
    with pytest.raises(TypeError, match="mode L, LA, RGB, RGBA, not P"):
        fx.apply("wave", Image.new("P", (4, 4)))


@pytest.mark.parametrize("seed,message", [(70000, "--seed: '70000' is outside 0..65535"), (-1, "--seed: '-1'")])
def test_seed_outside_sixteen_bits(seed, message):
    with pytest.raises(ValueError, match=message):
        fx.apply("stucco", pixels(4, 4, 3), seed=seed)


def test_region_outside_the_image_is_fx_applys_error():
    with pytest.raises(fx.Error, match="region"):
        fx.apply("wave", pixels(10, 10, 3), region=(20, 20, 5, 5))
    with pytest.raises(ValueError, match="--region '0x5\\+1\\+1': the width and height must be at least 1"):
        fx.apply("wave", pixels(10, 10, 3), region=(1, 1, 0, 5))


def test_option_values_of_other_types():
    with pytest.raises(TypeError, match="amplitude takes a whole number or a word"):
        fx.apply("wave", pixels(4, 4, 3), amplitude=2.5)
    with pytest.raises(TypeError):
        fx.apply("wave", pixels(4, 4, 3), amplitude=True)


def test_numpy_whole_numbers_are_whole_numbers():
    image = pixels(12, 12, 3)
    given = fx.apply("wave", image, amplitude=numpy.int64(5), seed=numpy.uint16(3), region=(numpy.int32(-2), 1, 9, 9))
    numpy.testing.assert_array_equal(given, fx.apply("wave", image, amplitude=5, seed=3, region="9x9-2+1"))


@pytest.mark.parametrize(
    "settings,error",
    [
        (dict(progress=5), "progress takes a callable"),
        (dict(seed="3"), "seed takes a whole number"),
        (dict(region=(1.0, 0, 4, 4)), "region takes"),
        (dict(region=(1, 2, 3)), "region takes"),
    ],
    ids=["progress", "seed", "region of floats", "region of three"],
)
def test_arguments_of_other_types(settings, error):
    with pytest.raises(TypeError, match=error):
        fx.apply("wave", pixels(4, 4, 3), **settings)


def test_region_numbers_too_large_as_fx_apply_says():
    with pytest.raises(ValueError, match="the numbers are too large"):
        fx.apply("wave", pixels(4, 4, 3), region=(2**70, 0, 4, 4))
