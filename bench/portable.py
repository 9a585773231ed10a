"""The portable build against the dynamic build, curl and the floor (a client
written straight on OpenSSL, bench/floor.c), in one run against one sandbox.

- one lookup: instructions (callgrind, repeatable whatever the machine does),
  wall time and peak memory;
- `--help`: the cpu of 200 runs against 200 runs of /bin/true;
- 1,000 lookups: quorctl's fleet mode against curl's parallel mode, cpu and wall.
Every side trusts the same CA file (the sandbox's) and sends the same token.
"""
import argparse
import os
import re
import resource
import statistics
import subprocess
import sys
import time

from benchlib import ROOT, Sandbox, measure

PARALLEL = 8
LINES = 1000


def children_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def cpu_and_wall(argv, env, runs=1, stdout=subprocess.DEVNULL):
    """Total cpu seconds and wall seconds of `runs` runs of argv, one after the other."""
    before, start = children_cpu(), time.perf_counter()
    for _ in range(runs):
        proc = subprocess.run(argv, env=env, stdout=stdout, stderr=subprocess.PIPE)
        if proc.returncode != 0:
            sys.exit(f"{argv[0]} failed ({proc.returncode}): {proc.stderr.decode(errors='replace')[-500:]}")
    return children_cpu() - before, time.perf_counter() - start


def instructions(argv, env):
    """Instructions one run executes in user space, as callgrind counts them."""
    proc = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", "--"] + argv, env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    found = re.search(r"Collected : (\d+)", proc.stderr)
    if proc.returncode != 0 or not found:
        sys.exit(f"callgrind of {argv[0]} failed: {proc.stderr[-800:]}")
    return int(found.group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--portable", default=os.path.join(ROOT, "build-portable", "quorctl"))
    parser.add_argument("--dynamic", default=os.path.join(ROOT, "build-release", "quorctl"))
    parser.add_argument("--floor", default=os.path.join(ROOT, "build", "bench-floor"))
    parser.add_argument("--runs", type=int, default=15, help="timed runs of each one-lookup side (default 15)")
    parser.add_argument("--fleet-runs", type=int, default=5, help="runs of each 1,000-lookup side (default 5)")
    args = parser.parse_args()

    with Sandbox("--preload", str(LINES), "--preload-ids", "{work}/ids") as sandbox:
        env = dict(sandbox.env, QUORCTL_CONFIG=sandbox.config)
        ids_file = os.path.join(sandbox.work, "ids")
        first = open(ids_file).readline().strip()
        host, port = sandbox.url.removeprefix("https://").split(":")
        path = f"/alpha/appliances/{first}"  # the sandbox URL holds the base path
        sides = {
            "portable": [args.portable, "lookup", first],
            "dynamic": [args.dynamic, "lookup", first],
            "curl": ["curl", "-sS", "--fail", "-o", "/dev/null", "--cacert", sandbox.ca,
                     "-H", "Accept: application/vnd.api+json", "-H", f"X-Auth-Token: {sandbox.admin}",
                     f"{sandbox.url}/appliances/{first}"],
            "floor": [args.floor, host, port, path, sandbox.ca, sandbox.admin],
        }

        print("one lookup")
        counted = {name: instructions(argv, env) for name, argv in sides.items()}
        timed = {name: [] for name in sides}
        for _ in range(args.runs):  # interleaved, so drift hits every side alike
            for name, argv in sides.items():
                timed[name].append(measure(argv, env))
        for name in sides:
            wall = statistics.median(t for t, _ in timed[name])
            peak = statistics.median(m for _, m in timed[name])
            print(f"  {name:9} {counted[name] / 1e6:8.2f} M instructions ({counted[name] / counted['floor']:.2f}x the"
                  f" floor)   median {wall * 1000:6.1f} ms   peak RSS {peak / 1024:5.1f} MiB")
        peaks = {name: statistics.median(m for _, m in timed[name]) for name in sides}

        print("--help, 200 runs")
        helps = {
            "/bin/true": cpu_and_wall(["/bin/true"], env, 200)[0],
            "portable": cpu_and_wall([args.portable, "--help"], env, 200)[0],
            "dynamic": cpu_and_wall([args.dynamic, "--help"], env, 200)[0],
        }
        for name, cpu in helps.items():
            print(f"  {name:9} cpu {cpu * 1000 / 200:6.2f} ms a run ({cpu / helps['/bin/true']:.2f}x /bin/true)")

        print(f"{LINES} lookups, {PARALLEL} at a time")
        curl_config = os.path.join(sandbox.work, "fleet.curl")
        with open(os.open(curl_config, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as out:
            out.write(f'header = "X-Auth-Token: {sandbox.admin}"\nheader = "Accept: application/vnd.api+json"\n')
            for i in open(ids_file).read().split():
                out.write(f'url = "{sandbox.url}/appliances/{i}"\noutput = "/dev/null"\n')
        fleets = {
            "portable": [args.portable, "-o", "json", "lookup", "--from", ids_file, "--parallel", str(PARALLEL)],
            "dynamic": [args.dynamic, "-o", "json", "lookup", "--from", ids_file, "--parallel", str(PARALLEL)],
            "curl -Z": ["curl", "-sS", "--fail", "-Z", "--parallel-max", str(PARALLEL), "--cacert", sandbox.ca,
                        "-K", curl_config],
        }
        fleet = {name: [] for name in fleets}
        for _ in range(args.fleet_runs):
            for name, argv in fleets.items():
                fleet[name].append(cpu_and_wall(argv, env))
        for name in fleets:
            cpu = statistics.median(c for c, _ in fleet[name])
            wall = statistics.median(w for _, w in fleet[name])
            ref_cpu = statistics.median(c for c, _ in fleet["curl -Z"])
            ref_wall = statistics.median(w for _, w in fleet["curl -Z"])
            print(f"  {name:9} cpu {cpu:6.3f} s ({cpu / ref_cpu:.2f}x curl -Z)   wall {wall:6.3f} s "
                  f"({wall / ref_wall:.2f}x curl -Z)")

        print("goals")
        def goal(text, met, figure):
            print(f"  {text}: {'met' if met else 'NOT met'} ({figure})")
        ratio = counted["portable"] / counted["floor"]
        goal("one lookup's instructions <= the floor's", ratio <= 1.0, f"{ratio:.2f}x")
        ratio = helps["portable"] / helps["/bin/true"]
        goal("--help cpu <= 1.5x /bin/true", ratio <= 1.5, f"{ratio:.2f}x")
        ratio = peaks["portable"] / peaks["curl"]
        goal("peak memory <= curl's", ratio <= 1.0, f"{ratio:.2f}x")


if __name__ == "__main__":
    main()
