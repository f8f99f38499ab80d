"""fx's image effects from Python: over numpy arrays, Pillow images and files.

    import fx
    out = fx.apply("wave", pixels, amplitude=20, direction="horizontal")
    fx.apply_file("stucco", "in.jpg", "out.jpg", seed=7, quality=95)

Runs release the GIL, but one process runs one effect at a time (see
fx.apply); for work in parallel use processes, or fx.dask.
"""

import os
import signal
import subprocess
import warnings

from . import _fx
from ._fx import Cancelled, Error

Error.__module__ = Cancelled.__module__ = "fx"

__all__ = ["Cancelled", "Error", "apply", "apply_file", "effects", "options"]

_PILLOW_MODES = ("L", "LA", "RGB", "RGBA")


def effects():
    """The names of the effects this fx was built with ("wave", ...)."""
    return _fx.effects()


def options(effect):
    """The options of `effect`, in the order they are applied: one dict each.

    Keys: name (the keyword: red_cyan), option (fx apply's: --red-cyan),
    kind ("slider" or "choice"), range (low, high) and unit for a slider,
    choices for a choice, default (the panel's own) and help. Raises
    ValueError for an effect fx does not know.
    """
    return _fx.options(effect)


def _pillow_image(image):
    return type(image).__module__.startswith("PIL.") and hasattr(image, "mode") and hasattr(image, "getbands")


def apply(effect, image, *, region=None, seed=None, progress=None, **options):
    if _pillow_image(image):
        import numpy
        from PIL import Image

        if image.mode not in _PILLOW_MODES:
            raise TypeError(
                "fx takes a Pillow image of mode {}, not {} (convert it first)".format(
                    ", ".join(_PILLOW_MODES), image.mode
                )
            )
        result = _fx.apply(effect, numpy.asarray(image), region, seed, progress, options)
        return Image.fromarray(result, image.mode)
    return _fx.apply(effect, image, region, seed, progress, options)


apply.__doc__ = """Applies `effect` to `image` and returns the result, a new image.

`image` is a numpy uint8 array H x W (grey) or H x W x C with C 1 (grey),
2 (grey + alpha), 3 (RGB) or 4 (RGBA), with any strides (a slice or a
transposed view does), or a Pillow image of mode L, LA, RGB or RGBA. The
result is an array of the same shape (a Pillow image of the same mode),
byte for byte what `fx apply` writes for the same pixels saved as PNG,
alpha included.

Options are fx apply's, by keyword (red_cyan for --red-cyan): a whole
number for a slider, a word for a choice. They are checked before any
pixel moves; what fx apply refuses raises ValueError with its message.

region: (x, y, width, height), or fx apply's "WxH+X+Y"; only that part
    of the image is processed (default: all of it).
seed: 0..65535, for an effect that draws random numbers: the same seed
    draws the same picture (default: a random one).
progress: called as progress(done, total) over the whole run (reading,
    applying and returning each count the image's rows, so total is
    three times its height), from the calling thread with the GIL held.
    Answering True cancels the run (fx.Cancelled); what it raises cancels
    the run and passes through.

The run releases the GIL, and Ctrl-C cancels it (KeyboardInterrupt).
Each plug-in keeps its settings in module globals and a process has one
window world, so runs of one process, from any thread and of any effect,
take their turn behind one lock; for parallel work use processes, or
fx.dask.

Raises TypeError for an image of another kind, ValueError for a bad
effect, option or value, fx.Error when the run fails.

Every option of every effect (each default is the panel's own; an option
not given keeps it):

""" + _fx.options_text()

# The options of apply_file that are fx apply's switches, not NAME=VALUE.
_SWITCHES = ("strip", "lossless")


def _command(effect, input, output, keywords):
    args = [_fx.fx_program(), "apply"]
    for keyword, value in keywords.items():
        if value is None:
            continue
        option = "--" + keyword.replace("_", "-")
        if keyword == "auto_orient":
            if not value:
                args.append("--no-auto-orient")
        elif keyword in _SWITCHES or isinstance(value, bool):
            if value:
                args.append(option)
        else:
            args.append("{}={}".format(option, value))
    return args + ["--output=" + os.fspath(output), "--", effect, os.fspath(input)]


def _said(err, prefix):
    return [line[len(prefix):] for line in err.splitlines() if line.startswith(prefix)]


def _run_fx(effect, input, output, options):
    """fx apply of one input; returns its warnings, raises as apply_file."""
    env = dict(os.environ)
    # fx ends with this process, even if it is killed outright.
    env["FX_BATCH_PARENT"] = str(os.getpid())
    process = subprocess.Popen(
        _command(effect, input, output, options),
        stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.PIPE,
        env=env,
        text=True,
        errors="replace",
    )
    try:
        _, err = process.communicate()
    except BaseException:
        # Cancelled like Ctrl-C: fx removes what it wrote.
        process.send_signal(signal.SIGINT)
        process.wait()
        raise
    if process.returncode == 0:
        return _said(err, "fx: warning: ")
    usage = _said(err, "fx: usage: ")
    if usage:
        raise ValueError(usage[-1].rsplit(" (see 'fx ", 1)[0])
    errors = _said(err, "fx: error: ")
    if errors:
        raise Error(errors[-1])
    if process.returncode in (128 + signal.SIGINT, 128 + signal.SIGTERM):
        raise KeyboardInterrupt
    raise Error("fx apply exited with status {}".format(process.returncode))


def apply_file(effect, input, output, **options):
    """Runs `fx apply EFFECT INPUT -o OUTPUT` with `options` and fx's messages.

    Options are fx apply's by keyword (--limit-pixels as limit_pixels):
    the effect's own, and region, seed, format, strip, page, frames,
    auto_orient, quality, lossless, compression, output_format,
    limit_pixels, limit_memory, no_clobber. True gives a switch, None
    leaves an option out. Without seed, fx draws one.

    The output is put in place whole or not at all: a failed or cancelled
    run (Ctrl-C: KeyboardInterrupt) leaves no file behind. fx's warnings
    are issued as UserWarning. Raises ValueError for what fx apply refuses
    as a usage error, fx.Error for what fails (input, output, effect),
    with fx's message.
    """
    for warning in _run_fx(effect, input, output, options):
        warnings.warn(warning, UserWarning, stacklevel=2)
