"""Interleaved runs of quorctl and curl against quorctl-sandbox.

Both trust a store of realistic size, each the way it does by default: curl a
PEM bundle (the system's CAs plus the sandbox CA), quorctl a hashed directory
holding the same certificates. Reports the median wall time and the median
peak memory (maximum resident set) of each, and their ratios.
"""
import argparse
import glob
import os
import shutil
import statistics
import subprocess
import sys

from benchlib import QUORCTL, Sandbox, drop_profile_keys, measure

APPLIANCE = "3f0c6a4e-5b9d-4c1e-8a7f-2d6b9e0c1a55"
PAGES = 50


def measure_many(commands, env):
    """A batch of processes run one after the other: total wall time, highest peak RSS."""
    total, peak = 0.0, 0
    for argv in commands:
        t, m = measure(argv, env)
        total += t
        peak = max(peak, m)
    return total, peak


def report(name, ours, theirs):
    t_q = statistics.median(x[0] for x in ours)
    t_c = statistics.median(x[0] for x in theirs)
    m_q = statistics.median(x[1] for x in ours)
    m_c = statistics.median(x[1] for x in theirs)
    print(f"{name}:")
    print(f"  quorctl  median {t_q * 1000:8.1f} ms  peak RSS {m_q / 1024:6.1f} MiB")
    print(f"  curl     median {t_c * 1000:8.1f} ms  peak RSS {m_c / 1024:6.1f} MiB")
    print(f"  ratio    time {t_q / t_c:.2f}x  memory {m_q / m_c:.2f}x  (quorctl / curl)")
    return t_q / t_c, m_q / m_c


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--runs", type=int, default=30, help="runs of each side (default 30)")
    parser.add_argument("--audit-runs", type=int, default=7, help="runs of the 50-page comparison (default 7)")
    args = parser.parse_args()

    with Sandbox() as sandbox:
        work, home, admin = sandbox.work, sandbox.home, sandbox.admin
        info = {"ca": sandbox.ca, "url": sandbox.url}
        # The same certificates as a bundle (curl) and as a hashed directory (quorctl).
        system = sorted(glob.glob("/etc/ssl/certs/*.pem"))
        bundle = os.path.join(work, "bundle.pem")
        with open(bundle, "w") as out:
            out.write(open("/etc/ssl/certs/ca-certificates.crt").read())
            out.write(open(info["ca"]).read())
        certs = os.path.join(work, "certs")
        os.mkdir(certs)
        for path in system:
            os.symlink(os.path.realpath(path), os.path.join(certs, os.path.basename(path)))
        shutil.copy(info["ca"], os.path.join(certs, "quorctl-sandbox-ca.pem"))
        subprocess.run(["openssl", "rehash", certs], check=True)
        print(f"trust store: {len(system) + 1} certificates")

        base_env = sandbox.env
        # The profile's cafile would replace the store under comparison.
        store_config = os.path.join(work, "store.yaml")
        drop_profile_keys(sandbox.config, store_config, "cafile")
        q_env = dict(base_env, SSL_CERT_DIR=certs, QUORCTL_CONFIG=store_config)

        subprocess.run([QUORCTL, "register", APPLIANCE], env=q_env, check=True, stdout=subprocess.DEVNULL)
        item = f"{info['url']}/appliances/{APPLIANCE}"  # the printed URL holds the base path
        curl = ["curl", "-sS", "--fail", "-o", "/dev/null", "--cacert", bundle, "-H", "Accept: application/json",
                "-H", f"X-Auth-Token: {admin}"]

        # Enough audit-log entries for 50 pages of 25, in one curl process.
        seed = ["curl", "-sS", "--fail", "--cacert", bundle, "-H", f"X-Auth-Token: {admin}"] + [item] * (PAGES * 25)
        if subprocess.run(seed, stdout=subprocess.DEVNULL).returncode != 0:
            sys.exit("seeding the audit log failed")

        lookups_q, lookups_c = [], []
        for _ in range(args.runs):  # interleaved, so drift hits both sides alike
            lookups_q.append(measure([QUORCTL, "lookup", APPLIANCE], q_env))
            lookups_c.append(measure(curl + [item], base_env))
        time_ratio, memory_ratio = report("lookup", lookups_q, lookups_c)

        audit_q, audit_c = [], []
        answers = b"\n" * (PAGES - 1) + b"q\n"
        pages = [curl + [f"{item}/audit-log?page={p}&size=25"] for p in range(1, PAGES + 1)]
        for _ in range(args.audit_runs):
            audit_q.append(measure([QUORCTL, "auditlog", APPLIANCE], q_env, answers))
            audit_c.append(measure_many(pages, base_env))
        audit_ratio, _ = report(f"audit log, {PAGES} pages (one quorctl run / {PAGES} curl runs)", audit_q, audit_c)

        print("targets:")
        print(f"  lookup time <= 0.80x curl: {'met' if time_ratio <= 0.8 else 'NOT met'} ({time_ratio:.2f}x)")
        print(f"  lookup memory <= 1.20x curl: {'met' if memory_ratio <= 1.2 else 'NOT met'} ({memory_ratio:.2f}x)")
        print(f"  50 pages >= 2x faster than 50 curls: {'met' if audit_ratio <= 0.5 else 'NOT met'} "
              f"({1 / audit_ratio:.1f}x faster)")


if __name__ == "__main__":
    main()
