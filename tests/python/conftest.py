"""What the module's tests share: fx apply of the same pixels, as PNG files."""

import os
import subprocess

import numpy
import pytest
from PIL import Image

FX = os.environ.get("FX_TEST_PROGRAM", "fx")

# Array layouts by channel count, and the Pillow mode of each.
MODES = {1: "L", 2: "LA", 3: "RGB", 4: "RGBA"}


def pixels(height, width, channels, seed=0):
    """Random pixels, H x W for one channel; alpha is given every value."""
    rng = numpy.random.default_rng(seed)
    shape = (height, width) if channels == 1 else (height, width, channels)
    return rng.integers(0, 256, shape, dtype=numpy.uint8)


def save(array, path):
    Image.fromarray(array, MODES[1 if array.ndim == 2 else array.shape[2]]).save(path)


def load(path):
    return numpy.asarray(Image.open(path))


def run_fx(*args):
    """fx with `args`; returns (exit status, stderr)."""
    done = subprocess.run([FX, *map(str, args)], capture_output=True, text=True)
    return done.returncode, done.stderr


def fx_apply_array(tmp_path, effect, array, args=()):
    """What fx apply writes for `array` saved as PNG, read back."""
    source, result = tmp_path / "in.png", tmp_path / "out.png"
    save(array, source)
    status, err = run_fx("apply", effect, source, "-o", result, "--quiet", *args)
    assert status == 0, err
    return load(result)


@pytest.fixture
def fx_apply(tmp_path):
    return lambda effect, array, args=(): fx_apply_array(tmp_path, effect, array, args)
