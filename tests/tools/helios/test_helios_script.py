"""The reference team on demand: what tools/helios/helios.sh does before it builds anything
(the cache, the sources' checks). Nothing real is built here."""

import os
import subprocess
import sys
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
SCRIPT = os.path.join(ROOT, "tools", "helios", "helios.sh")
HELIOS_COMMIT = "66fd63d6f9d022423b8c4430668a2b8510353caf"
LIBRCSC_COMMIT = "078d59ff85c336f94c021adac060ef6f2e63c575"
NAME = f"helios-base-{HELIOS_COMMIT[:12]}-{LIBRCSC_COMMIT[:12]}"
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))

import fixtures  # noqa: E402


def run(cache, helios, librcsc):
    env = dict(os.environ, XDG_CACHE_HOME=cache, QUORVEX_HELIOS_SOURCE=helios,
               QUORVEX_LIBRCSC_SOURCE=librcsc)
    return subprocess.run(["bash", SCRIPT], env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=60)


def git(*args, cwd):
    subprocess.run(["git", "-c", "user.name=t", "-c", "user.email=t@t", *args], cwd=cwd,
                   check=True, capture_output=True)


def local_helios_source():
    """The real helios-base source when the environment names one on this machine (CI's
    bundle), else None: a URL would leave the machine."""
    source = os.environ.get("QUORVEX_HELIOS_SOURCE", "")
    return source if source and os.path.exists(source) else None


class HeliosScriptTest(fixtures.DirectoryTest):
    def setUp(self):
        super().setUp()
        self.cache = os.path.join(self.dir, "cache")
        self.caches = os.path.join(self.cache, "quorvex")
        self.missing = os.path.join(self.dir, "no-such-source")

    def repository(self, name, branch="master"):
        """A repository of our own making, one commit on branch: it cannot hold a known commit."""
        path = os.path.join(self.dir, name)
        os.makedirs(path)
        git("init", "-q", "-b", branch, cwd=path)
        with open(os.path.join(path, "CMakeLists.txt"), "w") as out:
            out.write("project(x)\n")
        git("add", ".", cwd=path)
        git("commit", "-qm", "x", cwd=path)
        return path

    def test_a_finished_build_in_the_cache_is_used_as_it_is(self):
        program = os.path.join(self.caches, NAME, "bin", "start.sh")
        os.makedirs(os.path.dirname(program))
        with open(program, "w") as out:
            out.write("#!/bin/sh\n")
        os.chmod(program, 0o755)
        result = run(self.cache, self.missing, self.missing)
        self.assertEqual((result.returncode, result.stdout), (0, program + "\n"), result.stderr)

    def test_a_master_without_the_known_commit_is_refused_and_nothing_is_kept(self):
        impostor = self.repository("impostor")
        cases = [
            # The first source is refused before the second is looked at.
            ("helios-base", HELIOS_COMMIT, impostor, self.missing),
            ("librcsc", LIBRCSC_COMMIT, local_helios_source(), impostor),
        ]
        for project, commit, helios, librcsc in cases:
            with self.subTest(project=project):
                if helios is None:
                    self.skipTest("QUORVEX_HELIOS_SOURCE names no helios-base source here")
                # What a call killed mid-build left behind.
                os.makedirs(os.path.join(self.caches, NAME + ".build.left"))
                result = run(self.cache, helios, librcsc)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(f"refusing to build: master of {project} in {impostor} "
                              f"does not hold commit {commit}", result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertEqual(
                    sorted(n for n in os.listdir(self.caches) if not n.startswith(".")), [])

    def test_a_source_that_cannot_be_cloned_fails_clearly(self):
        cases = [
            ("no repository there", self.missing),
            ("no master branch", self.repository("mainonly", branch="main")),
        ]
        for case, source in cases:
            with self.subTest(case):
                result = run(self.cache, source, self.missing)
                self.assertEqual(result.returncode, 1)
                self.assertIn(f"could not clone helios-base from {source}", result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertFalse(os.path.exists(os.path.join(self.caches, NAME)))


if __name__ == "__main__":
    unittest.main()
