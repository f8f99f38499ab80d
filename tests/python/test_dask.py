"""fx.dask.apply_files on a local cluster of worker processes."""

import os
import shutil
import signal
import subprocess
import threading
import time

import distributed
import pytest

import fx
import fx.dask
from conftest import FX, pixels, run_fx, save

IMAGES = 12


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(
        n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1", dashboard_address=None
    ) as cluster, distributed.Client(cluster) as client:
        yield client


def make_inputs(folder, count, side):
    folder.mkdir()
    inputs = []
    for i in range(count):
        path = folder / "image{:02}.png".format(i)
        save(pixels(side, side + i, 3 if i % 3 else 4, seed=i), path)
        inputs.append(path)
    return inputs


def serial_outputs(tmp_path, effect, inputs, args):
    """Each input through fx apply on its own, as the batch's files."""
    folder = tmp_path / "serial"
    folder.mkdir()
    for path in inputs:
        status, err = run_fx("apply", effect, path, "-o", folder / path.name, "--quiet", *args)
        assert status == 0, err
    return {p.name: (folder / p.name).read_bytes() for p in inputs}


def test_batch_gives_serial_fx_applys_files(client, tmp_path):
    inputs = make_inputs(tmp_path / "in", IMAGES, 64)
    out = tmp_path / "out"
    outcomes = fx.dask.apply_files("stucco", inputs, out, client=client, seed=77, depth=8)
    assert [o.line for o in outcomes] == ["ok {} -> {}".format(p, out / p.name) for p in inputs]
    expected = serial_outputs(tmp_path, "stucco", inputs, ["--seed=77", "--depth=8"])
    assert sorted(os.listdir(out)) == sorted(expected)
    assert {name: (out / name).read_bytes() for name in expected} == expected

    # A rerun with no_clobber keeps what is there and makes what is missing.
    (out / inputs[3].name).unlink()
    again = fx.dask.apply_files("stucco", inputs, out, client=client, seed=77, depth=8, no_clobber=True)
    assert [o.status for o in again] == ["skipped"] * 3 + ["ok"] + ["skipped"] * (IMAGES - 4)
    assert again[0].line == "skipped {} -> {} (it exists)".format(inputs[0], out / inputs[0].name)
    assert {name: (out / name).read_bytes() for name in expected} == expected


def test_outcomes_as_the_batch_says_them(client, tmp_path):
    inputs = make_inputs(tmp_path / "in", 2, 16)
    (tmp_path / "in" / "broken.png").write_bytes(b"not an image")
    inputs.insert(1, tmp_path / "in" / "broken.png")
    outcomes = fx.dask.apply_files("wave", inputs, tmp_path / "out", client=client, output_format="jpg")
    assert [o.status for o in outcomes] == ["ok", "failed", "ok"]
    assert outcomes[1].line.startswith("fx: error: '{}': ".format(inputs[1]))
    # The RGBA input loses its alpha in a JPEG, as fx warns.
    assert outcomes[0].warnings and "alpha is dropped" in outcomes[0].warnings[0]
    assert sorted(os.listdir(tmp_path / "out")) == ["image00.jpg", "image01.jpg"]


def batch_lines(effect, inputs, out, *args):
    """fx apply's batch: its result lines (stdout) and its lines naming an input's failure."""
    done = subprocess.run([FX, "apply", effect, *map(str, inputs), "--out-dir", str(out), "--seed=3", *args],
                          capture_output=True)
    failures = [line for line in done.stderr.split(b"\n") if line.startswith(b"fx: error: '")]
    return done.stdout.split(b"\n")[:-1], failures


def test_control_characters_in_names_are_escaped_as_the_batch_does(client, tmp_path):
    folder = tmp_path / "in\x1b[1m"
    folder.mkdir()
    inputs = [folder / "new\nline.png", folder / "tab\there.png", folder / "broken\x7f\r.png"]
    save(pixels(8, 8, 3), inputs[0])
    save(pixels(8, 9, 1), inputs[1])
    inputs[2].write_bytes(b"not an image")
    out = tmp_path / "out\x01"
    ran, kept = [
        fx.dask.apply_files("wave", inputs, out, client=client, seed=3, no_clobber=no_clobber)
        for no_clobber in (False, True)
    ]
    assert [o.status for o in ran] == ["ok", "ok", "failed"]
    assert [o.status for o in kept] == ["skipped", "skipped", "failed"]
    assert "new\\nline.png" in ran[0].line and not any(c in ran[0].line for c in "\n\x1b\x01")

    for outcomes, args in ((kept, ["--no-clobber"]), (ran, [])):
        if not args:
            shutil.rmtree(out)
        said, failures = batch_lines("wave", inputs, out, *args)
        assert [os.fsencode(o.line) for o in outcomes if o.status != "failed"] == said
        assert [os.fsencode(o.line) for o in outcomes if o.status == "failed"] == failures


def test_bad_settings_are_refused_before_any_task(client, tmp_path):
    inputs = make_inputs(tmp_path / "in", 2, 8)
    with pytest.raises(ValueError, match="^--amplitude: '0' is outside 1..100$"):
        fx.dask.apply_files("wave", inputs, tmp_path / "out", client=client, amplitude=0)
    with pytest.raises(ValueError, match="would both be written to"):
        fx.dask.apply_files("wave", [inputs[0], inputs[0]], tmp_path / "out", client=client)
    assert not (tmp_path / "out").exists()


def test_a_killed_worker_leaves_every_output_whole(client, tmp_path):
    # Slow enough that both workers are busy when one is killed.
    inputs = make_inputs(tmp_path / "in", IMAGES, 1024)
    out = tmp_path / "out"
    settings = dict(depth=10, spacing=4, compression=9)
    pids = list(client.run(os.getpid).values())
    done_when_killed = []

    def kill_one_worker():
        while not out.exists() or not os.listdir(out):
            time.sleep(0.02)
        os.kill(pids[0], signal.SIGKILL)
        done_when_killed.append(len(os.listdir(out)))

    killer = threading.Thread(target=kill_one_worker)
    killer.start()
    outcomes = fx.dask.apply_files("stucco", inputs, out, client=client, seed=5, **settings)
    killer.join()
    assert done_when_killed[0] < IMAGES - 2
    assert all(o.status == "ok" for o in outcomes), [o.line for o in outcomes]
    assert pids[0] not in client.run(os.getpid).values()
    expected = serial_outputs(tmp_path, "stucco", inputs, ["--seed=5", "--depth=10", "--spacing=4", "--compression=9"])
    assert sorted(os.listdir(out)) == sorted(expected)
    assert {name: (out / name).read_bytes() for name in expected} == expected
