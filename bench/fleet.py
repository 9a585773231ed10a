"""Fleet lookups: one command over many appliances, four ways.

Against quorctl-sandbox with preloaded appliances, LINES lookups by
  (a) a shell loop of single `quorctl -o json lookup ID` runs,
  (b) `xargs -P 8` of the same single runs,
  (c) `curl -Z --parallel-max 8` over the same URLs (bytes only, no decoding),
  (d) `quorctl -o json lookup --from IDS --parallel 8` (when the binary has it),
first on loopback, then through bench/relay.py adding DELAY each way. Then
the peak RSS of (d) for LINES and BIG lines. With --peer QUORCTL (another
build, such as the last release), (e) `quorctl deregister --from IDS --yes`
of LINES preloaded appliances by this build and by the peer, in turns, each
run on appliances of its own: what the guards of a fleet run cost a run of
deletions. Prints medians, the connections
the sandbox saw for each way, and the ratios the targets name:
(d) >= 100x faster than (a) on loopback; (d) within 2x of (c); (d) through
the relay close to LINES x RTT / 8; the same peak RSS at BIG lines as at LINES.
Not a test: run it by hand on a quiet machine.
"""
import argparse
import json
import os
import ssl
import statistics
import subprocess
import sys
import urllib.request

from benchlib import QUORCTL, ROOT, Sandbox, measure

PARALLEL = 8


class Relay:
    """bench/relay.py in front of `port`, adding `delay_ms` each way."""

    def __init__(self, port, delay_ms):
        self.argv = [sys.executable, os.path.join(ROOT, "bench", "relay.py"), "--target", f"127.0.0.1:{port}",
                     "--delay-ms", str(delay_ms)]

    def __enter__(self):
        self.proc = subprocess.Popen(self.argv, stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline().strip()
        if not line.startswith("port="):
            sys.exit("bench/relay.py did not start")
        self.port = int(line.partition("=")[2])
        return self

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait()


class Fleet:
    """The four ways of looking up the appliances in an ID file, at one address."""

    def __init__(self, sandbox, port, name):
        self.sandbox, self.name = sandbox, name
        self.base = f"https://127.0.0.1:{port}/alpha"
        # A profile for this address; the tokens stay in files, never on a command line.
        profile = open(sandbox.config).read().replace(sandbox.url, self.base)
        self.config = os.path.join(sandbox.work, f"{name}.yaml")
        with open(os.open(self.config, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as out:
            out.write(profile)
        self.env = dict(sandbox.env, SSL_CERT_FILE=sandbox.ca, QUORCTL_CONFIG=self.config)

    def ids_file(self, ids):
        # Named by the first ID too: runs over different appliances get files of their own.
        path = os.path.join(self.sandbox.work, f"ids-{len(ids)}-{ids[0] if ids else ''}")
        if not os.path.exists(path):
            with open(path, "w") as out:
                out.write("".join(i + "\n" for i in ids))
        return path

    def loop(self, ids):
        script = 'while read -r id; do "$0" -o json lookup "$id" >/dev/null || exit 1; done'
        return measure(["sh", "-c", script, QUORCTL], self.env, stdin=open(self.ids_file(ids), "rb").read())

    def xargs(self, ids):
        return measure(["xargs", "-P", str(PARALLEL), "-n", "1", QUORCTL, "-o", "json", "lookup"], self.env,
                       stdin=open(self.ids_file(ids), "rb").read())

    def curl(self, ids):
        config = os.path.join(self.sandbox.work, f"{self.name}-{len(ids)}.curl")
        if not os.path.exists(config):
            with open(os.open(config, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as out:
                out.write(f'header = "X-Auth-Token: {self.sandbox.admin}"\n')
                out.write('header = "Accept: application/vnd.api+json"\n')
                for i in ids:
                    out.write(f'url = "{self.base}/appliances/{i}"\noutput = "/dev/null"\n')
        return measure(["curl", "-sS", "--fail", "-Z", "--parallel-max", str(PARALLEL), "--cacert", self.sandbox.ca,
                        "-K", config], self.sandbox.env)

    def deregister(self, quorctl, ids):
        return measure([quorctl, "-o", "json", "deregister", "--from", self.ids_file(ids), "--parallel",
                        str(PARALLEL), "--yes"], self.env)

    def fleet(self, ids):
        out = os.path.join(self.sandbox.work, "fleet.out")
        with open(out, "wb") as sink:
            result = measure([QUORCTL, "-o", "json", "lookup", "--from", self.ids_file(ids), "--parallel",
                              str(PARALLEL)], self.env, stdout=sink)
        with open(out, "rb") as written:
            lines = sum(1 for _ in written)
        if lines != len(ids):
            sys.exit(f"(d) wrote {lines} lines for {len(ids)} appliances")
        return result


def fleet_available(env):
    """Whether this quorctl has the fleet mode: --from is a flag it knows (a
    hidden one, so the help does not name it)."""
    proc = subprocess.run([QUORCTL, "lookup", "--from", "-"], env=env, input="", capture_output=True, text=True)
    return "unknown flag" not in proc.stderr


class Stats:
    """The sandbox's own account of connections and requests (GET /_sandbox/stats)."""

    def __init__(self, sandbox):
        self.url = sandbox.url + "/_sandbox/stats"
        self.token = sandbox.admin
        self.context = ssl.create_default_context(cafile=sandbox.ca)

    def call(self, method):
        request = urllib.request.Request(self.url, method=method, headers={"X-Auth-Token": self.token})
        with urllib.request.urlopen(request, context=self.context) as answer:
            return json.load(answer)["meta"]

    def reset(self):
        self.call("DELETE")

    def connections(self):
        meta = self.call("GET")
        c = meta["connections"]
        return f'{c["used"]} conns, at most {c["peak_open"]} at once, {meta["requests"]["arrived"]} requests'


def run_way(label, fn, ids, runs, total, stats):
    """Median wall time of `runs` runs of fn(ids), scaled to `total` lookups."""
    times, note = [], ""
    for _ in range(runs):
        stats.reset()
        times.append(fn(ids)[0])
        note = stats.connections()
    t = statistics.median(times) * total / len(ids)
    scaled = f" (scaled from {len(ids)} lookups)" if len(ids) != total else ""
    print(f"  {label:34} {t:9.2f} s{scaled}   [{note}; median of {runs}]", flush=True)
    return t


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--lines", type=int, default=1000, help="appliances looked up (default 1000)")
    parser.add_argument("--loop-lines", type=int, default=1000,
                        help="appliances for (a) on loopback; its time is scaled to --lines (default 1000)")
    parser.add_argument("--relay-loop-lines", type=int, default=100,
                        help="appliances for (a) through the relay, scaled likewise (default 100)")
    parser.add_argument("--big", type=int, default=100000, help="lines for the second peak RSS of (d) (default 100000)")
    parser.add_argument("--runs", type=int, default=5, help="runs of (c) and (d) (default 5)")
    parser.add_argument("--delay-ms", type=float, default=25.0, help="relay delay each way (default 25)")
    parser.add_argument("--no-relay", action="store_true", help="skip the runs through the relay")
    parser.add_argument("--peer", help="another quorctl build for (e): deregister runs by both, in turns")
    args = parser.parse_args()

    available = fleet_available(os.environ)
    # The big run needs as many appliances; without the fleet mode it is skipped.
    preload = max(args.lines, args.big) if available else args.lines
    # (e) deletes: each of its runs gets appliances of its own, after the others.
    deletions = 2 * args.runs * args.lines if args.peer else 0
    preload = max(preload, args.lines) + deletions
    with Sandbox("--preload", str(preload), "--preload-ids", "{work}/ids") as sandbox:
        all_ids = open(os.path.join(sandbox.work, "ids")).read().split()
        ids = all_ids[:args.lines]
        stats = Stats(sandbox)
        port = int(sandbox.url.split(":")[2].split("/")[0])
        rtt = 2 * args.delay_ms / 1000

        def ways(fleet, loop_lines):
            print(f"{args.lines} lookups, {fleet.name}:")
            t = {
                "a": run_way("(a) shell loop of single runs", fleet.loop, ids[:loop_lines], 1, args.lines, stats),
                "b": run_way(f"(b) xargs -P {PARALLEL} of single runs", fleet.xargs, ids, 1, args.lines, stats),
                "c": run_way(f"(c) curl -Z --parallel-max {PARALLEL}", fleet.curl, ids, args.runs, args.lines, stats),
            }
            if available:
                t["d"] = run_way(f"(d) quorctl --from --parallel {PARALLEL}", fleet.fleet, ids, args.runs, args.lines,
                                 stats)
            else:
                print(f"  (d) quorctl --from --parallel {PARALLEL}   not available: this quorctl has no lookup --from")
            return t

        loopback = ways(Fleet(sandbox, port, "loopback"), args.loop_lines)
        deregister = None
        if args.peer:
            fleet = Fleet(sandbox, port, "deregister")
            spare = all_ids[len(all_ids) - deletions:]
            times = {"this build": [], "peer": []}
            for run in range(2 * args.runs):
                who = "this build" if run % 2 == 0 else "peer"
                batch = spare[run * args.lines:(run + 1) * args.lines]
                stats.reset()
                times[who].append(fleet.deregister(QUORCTL if who == "this build" else args.peer, batch)[0])
                if stats.call("GET")["requests"]["arrived"] != len(batch):
                    sys.exit(f"(e) {who} did not send one DELETE per line")
            print(f"{args.lines} deregistrations, loopback, in turns:")
            deregister = {who: statistics.median(t) for who, t in times.items()}
            for who, t in deregister.items():
                print(f"  (e) {who:29} {t:9.2f} s   [median of {args.runs}]", flush=True)
        relayed = None
        if not args.no_relay:
            with Relay(port, args.delay_ms) as relay:
                relayed = ways(Fleet(sandbox, relay.port, f"through the relay (RTT {rtt * 1000:.0f} ms)"),
                               args.relay_loop_lines)

        print("Ratios:")

        def ratio(label, value, note):
            print(f"  {label:44} {value:8.2f}x  ({note})")

        ratio("loopback (a) / (c)", loopback["a"] / loopback["c"], "curl's parallel mode, for scale")
        if deregister:
            ratio("(e) this build / peer", deregister["this build"] / deregister["peer"], "deregister --from, wall time")
        if "d" in loopback:
            ratio("loopback (a) / (d)", loopback["a"] / loopback["d"], "target: at least 100x")
            ratio("loopback (d) / (c)", loopback["d"] / loopback["c"], "target: at most 2x")
        if relayed and "d" in relayed:
            ideal = args.lines * rtt / PARALLEL
            ratio(f"relay (d) / ({args.lines} x RTT / {PARALLEL} = {ideal:.2f} s)", relayed["d"] / ideal,
                  "target: close to 1")
            ratio("relay (d) / (c)", relayed["d"] / relayed["c"], "curl's parallel mode through the relay")

        if available:
            fleet = Fleet(sandbox, port, "loopback")
            peaks = {}
            for n in (args.lines, args.big):
                peaks[n] = statistics.median(fleet.fleet(all_ids[:n])[1] for _ in range(3 if n <= 10000 else 1))
                print(f"Peak RSS of (d), {n} lines: {peaks[n] / 1024:7.1f} MiB")
            growth = peaks[args.big] / peaks[args.lines]
            print(f"  {args.big} / {args.lines} lines: {growth:.2f}x ({'flat' if growth < 1.1 else 'GROWS'}; "
                  "target: the same)")
        else:
            print("Peak RSS of (d): not available")


if __name__ == "__main__":
    main()
