"""Runs in threads, cancelled by progress and by Ctrl-C, and of files."""

import os
import signal
import threading
import time

import numpy
import pytest

import fx
from conftest import load, pixels, run_fx, save

# A run long enough to be interrupted: some hundred milliseconds.
LONG = dict(effect="stucco", depth=10, spacing=4, seed=9)


def long_image():
    return pixels(3072, 2048, 3)


def test_cancel_from_progress_ends_the_run_early():
    calls = []

    def progress(done, total):
        calls.append((done, total))
        return True

    with pytest.raises(fx.Cancelled):
        fx.apply(image=long_image(), progress=progress, **LONG)
    assert len(calls) == 1 and calls[0][0] < calls[0][1]


def test_what_progress_raises_cancels_and_passes_through():
    def progress(done, total):
        raise LookupError("stop here")

    with pytest.raises(LookupError, match="stop here"):
        fx.apply(image=long_image(), progress=progress, **LONG)
    # The module runs again afterwards.
    assert fx.apply("wave", pixels(8, 8, 3)).shape == (8, 8, 3)


def interrupt_main_thread_when(started):
    """Sends SIGINT to the main thread once `started()` answers true."""
    main = threading.main_thread().ident

    def send():
        while not started():
            time.sleep(0.005)
        signal.pthread_kill(main, signal.SIGINT)

    thread = threading.Thread(target=send)
    thread.start()
    return thread


def test_ctrl_c_cancels_an_array_run():
    # A builtin as the callback (seen[done] = total) runs no Python code, in
    # which the signal's handler could run: only the run can see the signal.
    seen = {}
    sender = interrupt_main_thread_when(lambda: len(seen) > 0)
    image = long_image()
    with pytest.raises(KeyboardInterrupt):
        fx.apply(image=image, progress=seen.__setitem__, **LONG)
    sender.join()
    # Cancelled before the end: the last count told is short of it.
    assert max(seen) < 3 * image.shape[0]


def test_ctrl_c_ends_a_wait_for_another_threads_run():
    other = {}
    finished = threading.Event()

    def long_run():
        fx.apply(image=long_image(), progress=other.__setitem__, **LONG)
        finished.set()

    runner = threading.Thread(target=long_run)
    runner.start()
    while not other:
        time.sleep(0.005)
    sent = time.monotonic()
    sender = interrupt_main_thread_when(lambda: time.monotonic() > sent + 0.05)
    with pytest.raises(KeyboardInterrupt):
        fx.apply("wave", pixels(8, 8, 3))
    # Not kept waiting for the other run, which goes on.
    assert not finished.is_set()
    sender.join()
    runner.join()
    assert finished.is_set()


def test_ctrl_c_cancels_a_file_run_and_leaves_nothing(tmp_path):
    source, output = tmp_path / "in.ppm", tmp_path / "out.png"
    save(pixels(3072, 3072, 3), source)
    start = time.monotonic()
    sender = interrupt_main_thread_when(lambda: time.monotonic() > start + 0.3)
    with pytest.raises(KeyboardInterrupt):
        fx.apply_file("stucco", source, output, depth=10, spacing=4, seed=1, compression=9)
    sender.join()
    assert sorted(os.listdir(tmp_path)) == ["in.ppm"]


def test_threads_with_different_settings_get_their_own_results():
    image = pixels(300, 400, 3)
    settings = [dict(amplitude=a, direction=d) for a in (3, 17, 40) for d in ("horizontal", "vertical")]
    expected = [fx.apply("wave", image, **s) for s in settings]
    results = [None] * len(settings)

    def work(i):
        for _ in range(3):
            results[i] = fx.apply("wave", image, **settings[i])

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(settings))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for got, want in zip(results, expected):
        numpy.testing.assert_array_equal(got, want)
    assert len({r.tobytes() for r in results}) == len(settings)


def test_apply_file_is_fx_apply(tmp_path):
    source = tmp_path / "in.png"
    save(pixels(50, 60, 4), source)
    fx.apply_file("wind", source, tmp_path / "py.png", method="blast", seed=4, strip=True)
    status, err = run_fx("apply", "wind", source, "-o", tmp_path / "cli.png", "--method=blast", "--seed=4", "--strip")
    assert status == 0, err
    assert (tmp_path / "py.png").read_bytes() == (tmp_path / "cli.png").read_bytes()
    save(pixels(50, 60, 3), tmp_path / "rgb.png")
    fx.apply_file("wind", tmp_path / "rgb.png", tmp_path / "q.out", seed=4, quality=40, output_format="jpg")
    assert (tmp_path / "q.out").read_bytes()[:2] == b"\xff\xd8"


def test_apply_file_failures_carry_fx_messages(tmp_path):
    source = tmp_path / "in.png"
    save(pixels(8, 8, 3), source)
    with pytest.raises(fx.Error, match="^'{}': no such file$".format(tmp_path / "missing.png")):
        fx.apply_file("wave", tmp_path / "missing.png", tmp_path / "out.png")
    with pytest.raises(ValueError, match="^--amplitude: '500' is outside 1..100$"):
        fx.apply_file("wave", source, tmp_path / "out.png", amplitude=500)
    with pytest.raises(ValueError, match="--quality"):
        fx.apply_file("wave", source, tmp_path / "out.jpg", quality=500)
    assert sorted(os.listdir(tmp_path)) == ["in.png"]


def test_apply_file_warns_as_fx_does(tmp_path):
    source = tmp_path / "in.png"
    save(pixels(8, 8, 4), source)
    with pytest.warns(UserWarning, match="its alpha is dropped"):
        fx.apply_file("wave", source, tmp_path / "out.jpg", amplitude=3)


def test_progress_may_not_start_another_run():
    def progress(done, total):
        fx.apply("wave", pixels(4, 4, 3))

    with pytest.raises(RuntimeError, match="progress callback"):
        fx.apply("wave", pixels(64, 64, 3), progress=progress)
    assert fx.apply("wave", pixels(4, 4, 3)).shape == (4, 4, 3)
