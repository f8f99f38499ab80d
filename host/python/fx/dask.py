"""fx apply's batch on a Dask cluster: one task per input.

    from distributed import Client
    import fx.dask
    outcomes = fx.dask.apply_files("wind", inputs, "out", client=Client("sched:8786"), seed=1)

The inputs and the output folder are on a file system every worker sees.
"""

import os
from typing import NamedTuple

import numpy

from . import _fx, _run_fx

__all__ = ["Outcome", "apply_files"]

# apply_file's options that are not the effect's.
_FILE_OPTIONS = (
    "region",
    "format",
    "strip",
    "page",
    "frames",
    "auto_orient",
    "quality",
    "lossless",
    "compression",
    "limit_pixels",
    "limit_memory",
)


class Outcome(NamedTuple):
    """What became of one input; str() gives the line fx apply's batch prints."""

    input: str
    output: str
    status: str  # "ok", "skipped" or "failed"
    line: str  # "ok IN -> OUT", "skipped IN -> OUT (it exists)", "fx: error: 'IN': ..."
    warnings: tuple  # fx's warnings, each "fx: warning: ..."

    def __str__(self):
        return self.line


def _shown(text):
    """A path or a line as fx's messages show it: control characters escaped."""
    return os.fsdecode(_fx.escaped(os.fsencode(text)))


def _apply_one(effect, input, output, options, no_clobber):
    # Outputs are only ever put in place whole: one that is there is complete.
    if no_clobber and os.path.exists(output):
        line = "skipped {} -> {} (it exists)".format(_shown(input), _shown(output))
        return Outcome(input, output, "skipped", line, ())
    try:
        said = tuple("fx: warning: " + w for w in _run_fx(effect, input, output, options))
    except (ValueError, _fx.Error) as e:
        message = str(e)
        named = "'{}': ".format(_shown(input))
        line = _shown("fx: error: " + (message if message.startswith(named) else named + message))
        return Outcome(input, output, "failed", line, ())
    return Outcome(input, output, "ok", "ok {} -> {}".format(_shown(input), _shown(output)), said)


def _check_settings(effect, seed, options):
    """Refuses bad settings once, before any task: on a colour pixel, else a grey one."""
    try:
        _fx.apply(effect, numpy.zeros((1, 1, 3), numpy.uint8), None, seed, None, options)
    except ValueError:
        try:
            _fx.apply(effect, numpy.zeros((1, 1), numpy.uint8), None, seed, None, options)
        except ValueError:
            pass
        else:
            return
        raise


def _outputs(inputs, out_dir, output_format):
    extension = None
    if output_format:
        extension = output_format.lower()
        extension = extension if extension.startswith(".") else "." + extension
    outputs, by_output = [], {}
    for input in inputs:
        name = os.path.basename(input)
        if not name:
            raise ValueError("'{}' names no file".format(_shown(input)))
        if extension:
            name = os.path.splitext(name)[0] + extension
        output = os.path.join(out_dir, name)
        if output in by_output:
            raise ValueError(
                "'{}' and '{}' would both be written to '{}'".format(
                    _shown(by_output[output]), _shown(input), _shown(output)
                )
            )
        by_output[output] = input
        outputs.append(output)
    return outputs


def apply_files(effect, inputs, out_dir, *, client=None, seed=None, output_format=None, no_clobber=False, **options):
    """Applies `effect` to every input into `out_dir`, one Dask task per input.

    As `fx apply EFFECT INPUT... --out-dir OUT_DIR`: each output is its
    input's name in `out_dir` (made when missing), with the extension of
    `output_format` when given ("png"). Options are fx.apply_file's; the
    effect's are checked here before any task starts (ValueError). `seed`
    is given to every task, so every worker draws alike; without it each
    image draws its own. With `no_clobber` an output that exists is kept
    and its input skipped, so a rerun does only what is missing.

    Every output is put in place whole: a task that Dask retries after its
    worker died leaves no partial file. `client` is a distributed.Client
    (default: the current one). Returns one Outcome per input, in order;
    a failed input does not stop the others.
    """
    import distributed

    client = client or distributed.default_client()
    inputs = [os.fspath(i) for i in inputs]
    out_dir = os.fspath(out_dir)
    outputs = _outputs(inputs, out_dir, output_format)
    effect_options = {k: v for k, v in options.items() if k not in _FILE_OPTIONS}
    _check_settings(effect, 0 if seed is None else seed, effect_options)
    os.makedirs(out_dir, exist_ok=True)
    task_options = dict(options, seed=seed, output_format=output_format)
    futures = [
        client.submit(_apply_one, effect, i, o, task_options, no_clobber, pure=False)
        for i, o in zip(inputs, outputs)
    ]
    try:
        return client.gather(futures)
    except BaseException:
        client.cancel(futures)
        raise
