"""The JSON Lines export of long audit logs against quorctl-sandbox.

One `quorctl -o json auditlog` run exports 100 and 1,000 pages (2,500 and
25,000 entries); next to it, one curl process fetches the same pages (URL
globbing, one connection). Reports the median wall time and peak memory of
each, their ratios, and whether quorctl's peak grows with the page count.
"""
import argparse
import os
import statistics
import subprocess
import sys

from benchlib import QUORCTL, Sandbox, measure

APPLIANCES = {100: "3f0c6a4e-5b9d-4c1e-8a7f-2d6b9e0c1a55", 1000: "7d1e2f3a-4b5c-4d6e-8f70-81a2b3c4d5e6"}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--runs", type=int, default=5, help="runs of each side (default 5)")
    args = parser.parse_args()

    with Sandbox() as sandbox:
        env = dict(sandbox.env, SSL_CERT_FILE=sandbox.ca)
        curl = ["curl", "-sS", "--fail", "--cacert", sandbox.ca, "-H", "Accept: application/json",
                "-H", f"X-Auth-Token: {sandbox.admin}"]
        results = {}
        for pages, guid in APPLIANCES.items():
            subprocess.run([QUORCTL, "register", guid], env=env, check=True, stdout=subprocess.DEVNULL)
            item = f"{sandbox.url}/appliances/{guid}"
            # Each lookup adds one entry; reading the log adds none. One curl
            # process, the URLs from a config file (too many for a command line).
            seed = os.path.join(sandbox.work, "seed.curl")
            with open(seed, "w") as out:
                out.write(f'url = "{item}"\noutput = "/dev/null"\n' * (pages * 25 - 1))
            if subprocess.run(curl + ["-K", seed], stdout=subprocess.DEVNULL).returncode != 0:
                sys.exit("seeding the audit log failed")

            exported = subprocess.run([QUORCTL, "-o", "json", "auditlog", guid], env=env, check=True,
                                      capture_output=True).stdout.count(b"\n")
            if exported != pages * 25:
                sys.exit(f"expected {pages * 25} entries, the export wrote {exported}")

            ours, theirs = [], []
            page_urls = f"{item}/audit-log?page=[1-{pages}]&size=25"
            for _ in range(args.runs):  # interleaved, so drift hits both sides alike
                ours.append(measure([QUORCTL, "-o", "json", "auditlog", guid], env))
                theirs.append(measure(curl + ["-o", "/dev/null", page_urls], sandbox.env))
            t_q, m_q = statistics.median(x[0] for x in ours), statistics.median(x[1] for x in ours)
            t_c, m_c = statistics.median(x[0] for x in theirs), statistics.median(x[1] for x in theirs)
            results[pages] = m_q
            print(f"{pages} pages ({pages * 25} entries), median of {args.runs}:")
            print(f"  quorctl, one run   {t_q * 1000:8.1f} ms  peak RSS {m_q / 1024:6.1f} MiB")
            print(f"  curl, one process  {t_c * 1000:8.1f} ms  peak RSS {m_c / 1024:6.1f} MiB")
            print(f"  ratio    time {t_q / t_c:.2f}x  memory {m_q / m_c:.2f}x  (quorctl / curl)")
        growth = results[1000] / results[100]
        print(f"quorctl peak RSS, 1000 pages / 100 pages: {growth:.2f}x "
              f"({'flat' if growth < 1.1 else 'GROWS'})")


if __name__ == "__main__":
    main()
