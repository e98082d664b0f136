"""What the Python tests share: a directory of a test's own and a way to stop what a test
started, both gone however the test ends. A test file puts tests/support on sys.path and
imports this module."""

import os
import shutil
import signal
import subprocess
import tempfile
import unittest


def temporary_directory(add_cleanup, prefix="quorvex-test-"):
    """A fresh directory, removed by the cleanup it is registered with right away: pass a
    test's addCleanup, or a class's addClassCleanup for one that lives through the class.
    Cleanups run even when the setup that made the directory fails later."""
    path = tempfile.mkdtemp(prefix=prefix)
    add_cleanup(shutil.rmtree, path, ignore_errors=True)
    return path


def stop(process, sig=signal.SIGKILL, grace=10):
    """Ends a process a test started, reaps it and closes its pipes; safe to repeat. sig goes
    to its whole group when it leads one (start_new_session), else to it alone; SIGKILL
    follows when it is still there after grace seconds."""

    def send(signum):
        try:
            if os.getpgid(process.pid) == process.pid:
                os.killpg(process.pid, signum)
            else:
                process.send_signal(signum)
        except ProcessLookupError:
            pass

    if process.poll() is None:
        send(sig)
        # communicate, not wait: a process blocked on a full pipe could not end.
        try:
            process.communicate(timeout=grace)
        except subprocess.TimeoutExpired:
            send(signal.SIGKILL)
            process.communicate()
    for pipe in (process.stdin, process.stdout, process.stderr):
        if pipe:
            pipe.close()


class DirectoryTest(unittest.TestCase):
    """A test with a directory of its own, self.dir."""

    def setUp(self):
        self.dir = temporary_directory(self.addCleanup)

    def write(self, name, content, mode="w"):
        """Writes content to the file name in self.dir; its path."""
        path = os.path.join(self.dir, name)
        with open(path, mode) as f:
            f.write(content)
        return path
