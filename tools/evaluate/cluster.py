#!/usr/bin/env python3
"""Matches on a Dask cluster: the evaluator's side (send each match to a worker's match
slot, take back what it left) and the command that starts either end of a cluster.

    cluster.py scheduler [[HOST:]PORT] a scheduler on this machine (default port 8786, on
                                       every interface; HOST names one)
    cluster.py worker tcp://HOST:PORT  builds what a worker needs, then serves matches,
                                       one slot a core

Anyone who can reach the scheduler can run code on every worker: keep a cluster on a
network of your own.
"""
import os
import sys
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import play  # noqa: E402

RESOURCE = "match"  # a worker's match slots
CONNECT_S = 15
STOP_CHECK_S = 2.0
WORKERS_S = 60  # how long to wait for a first worker with match slots
SCRATCH = os.path.join(play.teams.CACHE, "dask-worker-space")


class ClusterError(Exception):
    """The cluster cannot be reached or has no worker for matches."""


def remote_match(job, stop_name):
    """Runs on a worker: plays the match, and stops it once the evaluator says stop."""
    from distributed import Event
    event = Event(stop_name)
    asked = [0.0, False]

    def stopped():
        # The scheduler is asked now and then, not at each look.
        if not asked[1] and time.monotonic() - asked[0] >= STOP_CHECK_S:
            asked[0], asked[1] = time.monotonic(), event.is_set()
        return asked[1]
    return play.play_remote(job, stopped)


class Cluster:
    """The evaluator's connection to a scheduler."""

    def __init__(self, address):
        from distributed import Client, Event
        try:
            self.client = Client(address, timeout=CONNECT_S)
        except (OSError, TimeoutError) as error:
            raise ClusterError(f"no Dask scheduler answers at {address}: {error}")
        self.stop_name = f"quorvex-stop-{uuid.uuid4().hex}"
        self.stop_event = Event(self.stop_name, client=self.client)
        self.futures = []
        self.wait_for_slots()

    def slots(self):
        workers = self.client.scheduler_info()["workers"].values()
        return sum(worker.get("resources", {}).get(RESOURCE, 0) for worker in workers)

    def wait_for_slots(self):
        deadline = time.monotonic() + WORKERS_S
        while not self.slots():
            if time.monotonic() > deadline:
                self.close()
                raise ClusterError(f"no worker with match slots joined the scheduler in "
                                   f"{WORKERS_S} s (start one with ./evaluate.sh --worker ADDRESS)")
            time.sleep(1)

    def describe(self):
        workers = self.client.scheduler_info()["workers"]
        return f"{len(workers)} workers with {self.slots():g} match slots"

    def submit(self, job):
        future = self.client.submit(remote_match, job, self.stop_name, pure=False,
                                    resources={RESOURCE: 1},
                                    key=f"{job['dir']}-{self.stop_name[-8:]}")
        self.futures.append(future)
        return future

    def stop_all(self):
        """Matches not started are dropped; those playing stop at their next look."""
        self.stop_event.set()
        for future in self.futures:
            future.cancel()

    def close(self):
        self.client.close()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


def wait(futures, timeout=1.0):
    """Those of the futures done within timeout, and the rest."""
    from distributed import wait as dask_wait
    try:
        dask_wait(list(futures), timeout=timeout, return_when="FIRST_COMPLETED")
    except TimeoutError:
        pass
    done = {future for future in futures if future.done()}
    return done, set(futures) - done


def worker(address, cores):
    """Builds the player and the server here, then serves matches until stopped. Other
    teams (helios, revisions of ours) are built by the first match that needs them."""
    try:
        play.prepare_teams(["ours"])
    except play.teams.TeamError as error:
        print(f"worker: {error}", file=sys.stderr)
        return 1
    os.makedirs(SCRATCH, exist_ok=True)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(
        [HERE] + [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p]))
    command = [sys.executable, "-m", "distributed.cli.dask_worker", address,
               "--nworkers", "1", "--nthreads", str(cores), "--resources", f"{RESOURCE}={cores}",
               "--no-dashboard", "--local-directory", SCRATCH, "--name", worker_name()]
    print(f"worker: {cores} match slots for {address}", flush=True)
    os.execve(sys.executable, command, env)


def worker_name():
    return f"{os.uname().nodename}-{os.getpid()}"


def scheduler(host, port):
    command = [sys.executable, "-m", "distributed.cli.dask_scheduler", "--port", str(port),
               "--no-dashboard"] + (["--host", host] if host else [])
    print(f"scheduler: on port {port}; workers join with ./evaluate.sh --worker "
          f"tcp://{host or os.uname().nodename}:{port}", flush=True)
    os.execv(sys.executable, command)


def main(argv):
    usage = ("usage: cluster.py scheduler [[HOST:]PORT] | "
             "cluster.py worker tcp://HOST:PORT [SLOTS]")
    if argv[:1] == ["scheduler"] and len(argv) <= 2:
        host, _, port = (argv[1] if len(argv) == 2 else "8786").rpartition(":")
        if not port.isdigit() or not 1 <= int(port) <= 65535:
            print(usage, file=sys.stderr)
            return 2
        return scheduler(host, int(port))
    if argv[:1] == ["worker"] and len(argv) in (2, 3):
        slots = argv[2] if len(argv) == 3 else str(os.cpu_count() or 1)
        if not slots.isdigit() or int(slots) < 1:
            print(usage, file=sys.stderr)
            return 2
        return worker(argv[1], int(slots))
    print(usage, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
