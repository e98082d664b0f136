"""The soccer server on demand: what tools/rcssserver/rcssserver.sh does before it builds
anything (the cache, the source's check). The build itself is tried by the real-match tests."""

import os
import subprocess
import sys
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
SCRIPT = os.path.join(ROOT, "tools", "rcssserver", "rcssserver.sh")
TAG = "rcssserver-19.0.0"
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))

import fixtures  # noqa: E402


def run(cache, source):
    env = dict(os.environ, XDG_CACHE_HOME=cache, QUORVEX_SERVER_SOURCE=source)
    return subprocess.run(["bash", SCRIPT], env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=60)


def git(*args, cwd):
    subprocess.run(["git", "-c", "user.name=t", "-c", "user.email=t@t", *args], cwd=cwd,
                   check=True, capture_output=True)


class RcssserverScriptTest(fixtures.DirectoryTest):
    def setUp(self):
        super().setUp()
        self.cache = os.path.join(self.dir, "cache")
        self.caches = os.path.join(self.cache, "quorvex")

    def test_a_finished_build_in_the_cache_is_used_as_it_is(self):
        program = os.path.join(self.caches, TAG, "bin", "rcssserver")
        os.makedirs(os.path.dirname(program))
        with open(program, "w") as out:
            out.write("#!/bin/sh\n")
        os.chmod(program, 0o755)
        result = run(self.cache, os.path.join(self.dir, "no-such-source"))
        self.assertEqual((result.returncode, result.stdout), (0, program + "\n"), result.stderr)

    def test_a_tag_at_another_commit_is_refused_and_nothing_is_kept(self):
        # A repository of our own making whose tag cannot be the known commit.
        repository = os.path.join(self.dir, "impostor")
        os.makedirs(repository)
        git("init", "-q", cwd=repository)
        with open(os.path.join(repository, "CMakeLists.txt"), "w") as out:
            out.write("project(x)\n")
        git("add", ".", cwd=repository)
        git("commit", "-qm", "x", cwd=repository)
        git("tag", TAG, cwd=repository)
        # What a call killed mid-build left behind.
        os.makedirs(os.path.join(self.caches, "build.left"))
        result = run(self.cache, repository)
        self.assertEqual(result.returncode, 1)
        self.assertIn("refusing to build", result.stderr)
        self.assertIn("ce870013f2c6b31b9e93774abb2822c2f346c287", result.stderr)
        self.assertEqual(result.stdout, "")
        self.assertEqual(sorted(n for n in os.listdir(self.caches) if not n.startswith(".")), [])

    def test_a_source_that_cannot_be_cloned_fails_clearly(self):
        source = os.path.join(self.dir, "no-such-source")
        result = run(self.cache, source)
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"could not clone {TAG} from {source}", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.caches, TAG)))


if __name__ == "__main__":
    unittest.main()
