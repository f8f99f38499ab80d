"""GIMP's cancel of a filter's progress ends the plug-in's process: the
drawable is as it was. Here the plug-in is ended the same way (SIGKILL)
while its run goes on, between reading the drawable and merging the result.
    gimp_cancel_test.py GIMP_PLUGIN WORK_FOLDER"""

import filecmp
import os
import shutil
import signal
import sys
import time
import unittest

from gimp_harness import CASE_PROCEDURE, Gimp, scheme_string

PLUGIN, WORK = sys.argv[1:3]
SIDE = 2400


def children_running(parent, exe):
    """The processes of `exe` whose parent is `parent`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                ppid = int(stat.read().rsplit(")", 1)[1].split()[1])
            if ppid == parent and os.path.realpath("/proc/%s/exe" % entry) == exe:
                found.append(int(entry))
        except (OSError, ValueError, IndexError):
            pass
    return found


def running_effect(pid):
    """Whether the plug-in runs an effect: the run's threads are its own
    (named as it is), the image libraries' are not."""
    names = []
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/comm" % (pid, task)) as comm:
                names.append(comm.read().strip())
    except OSError:
        return False
    return names.count("fx") >= 2


class GimpCancel(unittest.TestCase):
    def test_ended_run_leaves_the_drawable_unchanged(self):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)
        before, after = os.path.join(WORK, "before.png"), os.path.join(WORK, "after.png")
        script = """(begin %s
          (let* ((img (car (gimp-image-new %d %d RGB)))
                 (drw (car (gimp-layer-new img %d %d RGB-IMAGE "picture" 100 LAYER-MODE-NORMAL))))
            (gimp-image-insert-layer img drw 0 0)
            (plug-in-plasma RUN-NONINTERACTIVE img drw 7 3.0)
            (fx-export img drw %s)
            (catch #f (plug-in-fx-stucco RUN-NONINTERACTIVE img drw "left" 5 4 8 11))
            (fx-export img drw %s)))""" % (CASE_PROCEDURE, SIDE, SIDE, SIDE, SIDE, scheme_string(before),
                                           scheme_string(after))
        gimp = Gimp(WORK, PLUGIN).start([script])
        exe = os.path.realpath(PLUGIN)
        killed = False
        deadline = time.monotonic() + 200
        while gimp.poll() is None and time.monotonic() < deadline and not killed:
            for pid in children_running(gimp.pid, exe):
                if running_effect(pid):
                    os.kill(pid, signal.SIGKILL)
                    killed = True
            time.sleep(0.002)
        output = gimp.communicate(timeout=200)[0]
        self.assertTrue(killed, "the plug-in was never seen running its effect:\n" + output)
        self.assertEqual(gimp.returncode, 0, output)
        self.assertTrue(os.path.exists(after), output)
        self.assertTrue(filecmp.cmp(before, after, shallow=False), "the drawable changed")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
