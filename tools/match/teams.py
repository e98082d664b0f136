"""Who plays: a team named on the command line, and what it takes to start it.

    ours              this tree's team
    ours:ARGS         the same with player options, e.g. 'ours:-event_clock on'
    ours@REV[:ARGS]   our team as it was at a git revision, built in a worktree of its own
                      and kept by commit in the per-user cache
    helios            the reference team helios-base, built on demand (tools/helios)
    still             a team that takes its places and stands still
    anything else     a start command, in which {host}, {port} and {team} stand for the
                      server's host and port and the team's name; it runs through bash

Player options are split like a shell's words and passed as arguments, never through a
shell, so they cannot run anything.
"""
import fcntl
import hashlib
import os
import re
import shlex
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
STILL_TEAM = os.path.join(HERE, "still_team.py")
HELIOS = os.path.join(ROOT, "tools", "helios", "helios.sh")
CACHE = os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "quorvex")
BUILT = "BUILT"  # in a revision's worktree once its player was built through
OURS = re.compile(r"ours(?:@([^:\s]+))?(?::(.*))?", re.S)
# Where our start script finds what it runs; set for this tree (another build of the
# player), they must not make a revision of ours run this tree's program.
PLAYER_ENVIRONMENT = ("QUORVEX_PLAYER", "QUORVEX_FORMATIONS", "QUORVEX_TIMER")
# What the team is made of: two trees alike in these play alike, whatever else differs.
TEAM_PATHS = ("src", "data", "CMakeLists.txt", "start.sh", "tools/build_player.sh")


class TeamError(Exception):
    """A team that cannot be named or had: the message says why."""


class Team:
    """One side's team as named: kind is 'ours', 'helios', 'still' or 'command'."""

    def __init__(self, text, kind, revision=None, options=(), command=None):
        self.text = text
        self.kind = kind
        self.revision = revision  # as named; commit once resolved
        self.commit = None
        self.options = list(options)
        self.command = command

    @property
    def is_ours(self):
        return self.kind == "ours"

    def default_name(self):
        return {"helios": "Helios", "still": "Still"}.get(self.kind, "Rival")

    def __repr__(self):
        return f"Team({self.text!r})"


def parse(text):
    """The team text names; raises TeamError when it cannot be read."""
    if text in ("helios", "still"):
        return Team(text, text)
    ours = OURS.fullmatch(text)
    if ours:
        revision, options = ours.groups()
        try:
            words = shlex.split(options or "")
        except ValueError as error:
            raise TeamError(f"team {text!r}: its player options cannot be read: {error}")
        return Team(text, "ours", revision=revision, options=words)
    if text.startswith("ours"):
        raise TeamError(f"team {text!r}: write ours, ours:OPTIONS, ours@REVISION or "
                        "ours@REVISION:OPTIONS")
    if not text.strip():
        raise TeamError("an empty team command")
    return Team(text, "command", command=text)


def resolve(team, root=ROOT):
    """Names a revision of ours by its commit, so that it means the same wherever and
    whenever it is built."""
    if team.kind != "ours" or team.revision is None or team.commit:
        return team
    result = subprocess.run(["git", "-C", root, "rev-parse", "--verify", "--quiet", "--end-of-options",
                             f"{team.revision}^{{commit}}"], capture_output=True, text=True)
    if result.returncode != 0:
        raise TeamError(f"team {team.text!r}: {team.revision!r} is no revision of this repository")
    team.commit = result.stdout.strip()
    return team


def tree(team, root=ROOT):
    """Where this team of ours lives: this tree (also for a commit whose team is this
    tree's), or its revision's worktree."""
    if team.commit is None or same_team(root, team.commit):
        return root
    return os.path.join(CACHE, "ours", team.commit)


def same_team(root, commit):
    """Whether the team in the tree is the one of commit: no change to what makes it, nor a
    file there that git does not know."""
    changed = subprocess.run(["git", "-C", root, "diff", "--quiet", commit, "--", *TEAM_PATHS],
                             capture_output=True)
    unknown = subprocess.run(["git", "-C", root, "ls-files", "--others", "--exclude-standard",
                              "--", *TEAM_PATHS], capture_output=True, text=True)
    return changed.returncode == 0 and unknown.returncode == 0 and not unknown.stdout.strip()


def head(root=ROOT):
    result = subprocess.run(["git", "-C", root, "rev-parse", "--verify", "--quiet", "HEAD"],
                            capture_output=True, text=True)
    return result.stdout.strip() if result.returncode == 0 else None


def fingerprint(root=ROOT):
    """What the tree's team is made of, as it is now, committed or not."""
    listed = subprocess.run(["git", "-C", root, "ls-files", "--cached", "--others",
                             "--exclude-standard", "-z", "--", *TEAM_PATHS],
                            capture_output=True, check=False).stdout
    digest = hashlib.sha1()
    for name in sorted(set(filter(None, listed.split(b"\0")))):
        path = os.path.join(root, os.fsdecode(name))
        digest.update(name + b"\0")
        if os.path.isfile(path):
            with open(path, "rb") as content:
                digest.update(hashlib.sha1(content.read()).digest())
    return digest.hexdigest()


def prepare(team, root=ROOT, build=True, log=sys.stderr):
    """Makes the team ready to start: ours built (a revision in its worktree, once), helios
    built on demand. Returns the directory of its start script, or None."""
    if team.kind == "helios":
        return os.path.dirname(_helios_start(log))
    if team.kind != "ours":
        return None
    resolve(team, root)
    where = tree(team, root)
    if where != root:
        return _revision(team, where, root, log)
    if build:
        os.makedirs(CACHE, exist_ok=True)
        # Matches played at once on one machine build the same tree one at a time.
        with open(os.path.join(CACHE, "ours-build.lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if subprocess.run([os.path.join(root, "tools", "build_player.sh")], cwd=root,
                              stdout=log).returncode != 0:
                raise TeamError("the player could not be built (see above)")
    return root


def _helios_start(log):
    result = subprocess.run([HELIOS], stdout=subprocess.PIPE, stderr=log, text=True)
    start = result.stdout.strip().splitlines()[-1] if result.stdout.strip() else ""
    if result.returncode != 0 or not os.access(start, os.X_OK):
        raise TeamError("helios-base could not be had (see above)")
    return start


def _revision(team, where, root, log):
    """The revision's worktree, built once; one builder at a time, and a build that did not
    go through is started again from scratch."""
    os.makedirs(os.path.dirname(where), exist_ok=True)
    with open(where + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.exists(os.path.join(where, BUILT)):
            return where
        print(f"teams: building our team at {team.commit[:12]} in {where}", file=log, flush=True)
        if os.path.exists(where):
            shutil.rmtree(where)
        subprocess.run(["git", "-C", root, "worktree", "prune"], capture_output=True)
        added = subprocess.run(["git", "-C", root, "worktree", "add", "--detach", "--force", where,
                                team.commit], stdout=log, stderr=log)
        builder = os.path.join(where, "tools", "build_player.sh")
        if added.returncode != 0 or not os.access(builder, os.X_OK):
            raise TeamError(f"team {team.text!r}: no worktree of {team.commit[:12]} could be made")
        if subprocess.run([builder], cwd=where, stdout=log).returncode != 0:
            raise TeamError(f"team {team.text!r}: {team.commit[:12]} could not be built (see above)")
        open(os.path.join(where, BUILT), "w").close()
        return where


def start_command(team, where, host, port, name, clock="tick", beliefs=None):
    """The command that starts the team's players (through bash for a team's own command)."""
    if team.kind == "ours":
        command = [os.path.join(where, "start.sh"), "-h", host, "-p", str(port), "-t", name,
                   "-c", clock, "--"]
        if beliefs:
            command += ["-belief_log", beliefs]
        return command + team.options
    if team.kind == "helios":
        return [os.path.join(where, "start.sh"), "-h", host, "-p", str(port), "-t", name, "-C"]
    if team.kind == "still":
        return [sys.executable, STILL_TEAM, host, str(port), name]
    return ["bash", "-c", team.command.replace("{host}", host).replace("{port}", str(port))
            .replace("{team}", name)]


def environment(team, where, run_dir, root=ROOT):
    """The team's environment: ours write their run files under run_dir, and a revision
    runs its own worktree's programs."""
    env = dict(os.environ)
    if team.kind == "ours":
        if where != root:
            for key in PLAYER_ENVIRONMENT:
                env.pop(key, None)
        env["QUORVEX_RUN_DIR"] = run_dir
    return env
