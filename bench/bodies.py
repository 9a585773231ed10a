"""What a hostile answer costs quorctl: peak memory and wall time per body shape.

A small HTTPS server on 127.0.0.1 answers every request with one body; each
shape is as large as quorctl accepts (just under the 4 MiB body cap) and built
to cost the reader most. A small, ordinary answer is the yardstick: each row
gives its ratio to it. Not a test: run it by hand on a quiet machine.
"""
import argparse
import http.server
import os
import ssl
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
QUORCTL = os.path.join(ROOT, "build", "quorctl")
APPLIANCE = "3f0c6a4e-5b9d-4c1e-8a7f-2d6b9e0c1a55"
CAP = 4 << 20
SIZE = CAP - 64


def fill(head, piece, tail):
    count = (SIZE - len(head) - len(tail)) // len(piece)
    return head + piece * count + tail


def record(extra):
    return ('{"data":{"attributes":{"created":"2026-01-02T03:04:05Z","status":"enabled"},"id":"%s",'
            '"type":"appliance"%s}}') % (APPLIANCE, extra)


SHAPES = [
    # name, command, body
    ("ordinary answer (yardstick)", "lookup", record("")),
    ("tiny values under an unknown key", "lookup", fill(record(',"junk":[')[:-2], "0,", "0]}}")),
    ("empty objects under an unknown key", "lookup", fill(record(',"junk":[')[:-2], "{},", "{}]}}")),
    ("kept values (links) up to the limit", "lookup",
     fill('{"data":{"links":{', '"k":"",', '"x":""}}}')),
    ("audit-log page of empty entries", "auditlog", fill('{"data":[', "{},", "{}]}")),
    ("one long text", "lookup", record(',"junk":"' + "x" * (SIZE - 200) + '"')),
    ("nesting at the depth limit, repeated", "lookup",
     fill('{"junk":[', "[" * 510 + "]" * 510 + ",", "0]}")),
]


class Handler(http.server.BaseHTTPRequestHandler):
    body = b""

    def do_GET(self):  # noqa: N802 (the library's name)
        self.send_response(200)
        self.send_header("Content-Type", "application/vnd.api+json")
        self.send_header("Content-Length", str(len(Handler.body)))
        self.end_headers()
        self.wfile.write(Handler.body)

    def log_message(self, *args):
        pass


def measure(argv, env):
    """Wall seconds, peak RSS (KiB) and exit status of one quorctl run."""
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", "--"] + argv, env=env, input=b"q\n",
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    lines = proc.stderr.decode(errors="replace").strip().splitlines()
    return elapsed, int(lines[-1]), proc.returncode


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--runs", type=int, default=5, help="runs per shape (default 5)")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="quorctl-bodies-")
    cert, key = os.path.join(work, "cert.pem"), os.path.join(work, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                    "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", key, "-out", cert], check=True, capture_output=True)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()

    home = os.path.join(work, "home")
    os.mkdir(home)
    with open(os.path.join(home, ".quorctl.yaml"), "w") as f:
        f.write("development:\n  dsn: https://127.0.0.1:%d/alpha\n  admintoken: a\n  superadmintoken: s\n"
                "  mfrtoken: m\n" % server.server_address[1])
    env = {"HOME": home, "PATH": os.environ.get("PATH", ""), "SSL_CERT_FILE": cert,
           "NO_PROXY": "127.0.0.1", "no_proxy": "127.0.0.1"}

    print(f"{'body shape':40} {'bytes':>9} {'exit':>4} {'median ms':>10} {'peak MiB':>9} {'x time':>7} {'x mem':>6}")
    base = None
    worst_mem, worst_time = 0, 0.0
    for name, command, body in SHAPES:
        Handler.body = body.encode()
        runs = [measure([QUORCTL, command, APPLIANCE], env) for _ in range(args.runs)]
        t = statistics.median(r[0] for r in runs)
        m = statistics.median(r[1] for r in runs)
        status = runs[0][2]
        if base is None:
            base = (t, m)
        worst_mem, worst_time = max(worst_mem, max(r[1] for r in runs)), max(worst_time, max(r[0] for r in runs))
        print(f"{name:40} {len(body):9d} {status:4d} {t * 1000:10.1f} {m / 1024:9.1f} "
              f"{t / base[0]:7.1f} {m / base[1]:6.1f}")
    server.shutdown()
    print(f"worst of all runs: peak {worst_mem / 1024:.1f} MiB, {worst_time:.2f} s "
          f"(goal: at most 256 MiB and a few seconds)")
    if worst_mem > 256 * 1024:
        sys.exit("over the 256 MiB goal")


if __name__ == "__main__":
    main()
