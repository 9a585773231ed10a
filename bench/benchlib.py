"""What the quorctl benches share: a running quorctl-sandbox with a profile
for it, and the wall time and peak memory of one process."""
import os
import re
import shutil
import socket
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


NGINX_TEMPLATE = os.path.join(ROOT, "tests", "testsupport", "nginx.conf.in")


def free_port():
    """A port on 127.0.0.1 that nothing listened on at the time of the call."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(proc, port):
    """Polls until 127.0.0.1:port accepts (True), or the process ended (False)."""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            return False
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return True
        except OSError:
            time.sleep(0.01)
    proc.terminate()
    proc.wait()
    return False


class Nginx:
    """nginx terminating TLS in front of a running Sandbox, configured as the
    proxy tests configure it (tests/testsupport/nginx.conf.in): HTTP/2 offered
    next to HTTP/1.1, at most `keepalive_requests` requests per client
    connection, kept-alive and verified TLS connections to the sandbox. A
    foreground child with its own prefix in the sandbox's work folder, on a free
    port of 127.0.0.1, stopped by its PID.

    `url` is the service address through nginx, `ca` the CA that clients must
    trust for it, `home` a HOME whose profile points at nginx, and `env` the
    sandbox's environment with both; `access_log()` has one line a request:
    "CONNECTION REQUEST-NUMBER PROTOCOL METHOD PATH?QUERY STATUS".

        with Sandbox() as sandbox, Nginx(sandbox) as front:
            subprocess.run([QUORCTL, "lookup", guid], env=front.env)
    """

    def __init__(self, sandbox, keepalive_requests=1000):
        self.sandbox = sandbox
        self.keepalive_requests = keepalive_requests

    def _certificate(self):
        """A throw-away CA and a certificate it signed for 127.0.0.1 and localhost."""
        d = self.prefix
        ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
        run = lambda argv: subprocess.run(["openssl"] + argv, check=True, capture_output=True)
        run(["req", "-x509"] + ec + ["-keyout", f"{d}/ca.key", "-out", f"{d}/ca.pem", "-days", "2",
                                     "-subj", "/CN=quorctl bench CA"])
        run(["req"] + ec + ["-keyout", f"{d}/server.key", "-out", f"{d}/server.csr", "-subj", "/CN=localhost"])
        with open(f"{d}/san.ext", "w") as out:
            out.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
        run(["x509", "-req", "-in", f"{d}/server.csr", "-CA", f"{d}/ca.pem", "-CAkey", f"{d}/ca.key",
             "-CAcreateserial", "-days", "2", "-extfile", f"{d}/san.ext", "-out", f"{d}/server.pem"])
        return f"{d}/ca.pem", f"{d}/server.pem", f"{d}/server.key"

    def __enter__(self):
        self.prefix = os.path.join(self.sandbox.work, "nginx")
        os.mkdir(self.prefix)
        self.ca, cert, key = self._certificate()
        upstream = self.sandbox.url.split("://", 1)[1].split("/", 1)[0]
        base_path = self.sandbox.url[len("https://") + len(upstream):]
        log = os.path.join(self.prefix, "output.txt")
        template = open(NGINX_TEMPLATE).read()
        for _ in range(3):  # the port may be taken between free_port and nginx's bind
            self.port = free_port()
            user = "user nobody nogroup;" if os.geteuid() == 0 else ""
            values = {"@USER@": user, "@PREFIX@": self.prefix, "@PORT@": str(self.port), "@UPSTREAM@": upstream,
                      "@UPSTREAM_CA@": self.sandbox.ca, "@CERT@": cert, "@KEY@": key,
                      "@KEEPALIVE_REQUESTS@": str(self.keepalive_requests)}
            conf = template
            for name, value in values.items():
                conf = conf.replace(name, value)
            conf_file = os.path.join(self.prefix, "nginx.conf")
            with open(conf_file, "w") as out:
                out.write(conf)
            nginx = shutil.which("nginx") or "/usr/sbin/nginx"
            with open(log, "a") as out:
                self.proc = subprocess.Popen([nginx, "-p", self.prefix, "-c", conf_file, "-e",
                                              os.path.join(self.prefix, "error.log"),
                                              "-g", "daemon off; master_process on;"],
                                             stdin=subprocess.DEVNULL, stdout=out, stderr=out)
            if wait_for_port(self.proc, self.port):
                break
        else:
            sys.exit(f"nginx did not start:\n{open(log).read()}")
        self.url = f"https://127.0.0.1:{self.port}{base_path}"
        self.home = os.path.join(self.prefix, "home")
        os.mkdir(self.home)
        profile = open(os.path.join(self.sandbox.home, ".quorctl.yaml")).read()
        with open(os.path.join(self.home, ".quorctl.yaml"), "w") as out:
            out.write(profile.replace(self.sandbox.url, self.url))
        os.chmod(os.path.join(self.home, ".quorctl.yaml"), 0o600)
        self.env = dict(self.sandbox.env, HOME=self.home, SSL_CERT_FILE=self.ca)
        return self

    def access_log(self):
        return open(os.path.join(self.prefix, "access.log")).read()

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait()
