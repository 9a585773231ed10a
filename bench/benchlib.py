"""What the quorctl benches share: a running quorctl-sandbox with a profile
for it, and the wall time and peak memory of one process."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
QUORCTL = os.path.join(ROOT, "build", "quorctl")
SANDBOX = os.path.join(ROOT, "build", "quorctl-sandbox")


def measure(argv, env, stdin=b"", stdout=subprocess.DEVNULL):
    """Wall seconds and peak RSS (KiB) of one process; fails on a non-zero exit.

    The peak comes from GNU time, which execs the command itself: a child forked
    from Python would report Python's own memory as its peak.
    """
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", "--"] + argv, env=env, input=stdin,
                          stdout=stdout, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    lines = proc.stderr.decode(errors="replace").strip().splitlines()
    if proc.returncode != 0 or not lines:
        sys.exit(f"{argv[0]} failed ({proc.returncode}): {' '.join(lines)}")
    return elapsed, int(lines[-1])


def drop_profile_keys(source, target, *keys):
    """Writes the YAML profile `source` to `target` without the lines of `keys`."""
    with open(source) as f:
        lines = [line for line in f if line.strip().partition(":")[0] not in keys]
    with open(target, "w") as out:
        out.writelines(lines)
    os.chmod(target, 0o600)


class Sandbox:
    """quorctl-sandbox under /alpha with a profile in a throw-away HOME.

    `options` are further flags of quorctl-sandbox; each may name a file in
    the throw-away folder as {work}/NAME.
    """

    def __init__(self, *options):
        self.options = options

    def __enter__(self):
        self.work = tempfile.mkdtemp(prefix="quorctl-bench-")
        self.home = os.path.join(self.work, "home")
        os.mkdir(self.home)
        config = os.path.join(self.home, ".quorctl.yaml")
        self.config = config
        options = [o.format(work=self.work) for o in self.options]
        self.proc = subprocess.Popen([SANDBOX, "--base-path", "/alpha", "--write-config", config, *options],
                                     stdout=subprocess.PIPE, text=True)
        info = {}
        while "ca" not in info or "url" not in info:
            line = self.proc.stdout.readline()
            if not line:
                sys.exit("quorctl-sandbox did not start")
            key, _, value = line.strip().partition("=")
            info[key] = value
        self.url, self.ca = info["url"], info["ca"]
        profile = open(config).read()
        self.admin = re.search(r"admintoken:\s*\"?([^\"\n]+)", profile).group(1)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("SSL_CERT_FILE", "SSL_CERT_DIR", "CURL_CA_BUNDLE")}
        self.env.update(HOME=self.home, NO_PROXY="127.0.0.1", no_proxy="127.0.0.1")
        return self

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait()
        shutil.rmtree(self.work, ignore_errors=True)
