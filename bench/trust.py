"""One lookup trusting the sandbox's CA through the profile's cafile, against
one trusting the same file through SSL_CERT_FILE, interleaved. Reports the
median wall time and peak memory of each and their ratios (cafile / variable).
"""
import argparse
import statistics
import subprocess

from benchlib import QUORCTL, Sandbox, drop_profile_keys, measure

APPLIANCE = "3f0c6a4e-5b9d-4c1e-8a7f-2d6b9e0c1a55"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--runs", type=int, default=30, help="runs of each side (default 30)")
    args = parser.parse_args()

    with Sandbox() as sandbox:
        # The written profile names the CA as its cafile; a copy without it
        # trusts the same file through the variable.
        plain = sandbox.config.replace(".quorctl.yaml", "plain.yaml")
        drop_profile_keys(sandbox.config, plain, "cafile")
        by_profile = dict(sandbox.env)
        by_variable = dict(sandbox.env, SSL_CERT_FILE=sandbox.ca, QUORCTL_CONFIG=plain)
        subprocess.run([QUORCTL, "register", APPLIANCE], env=by_profile, check=True, stdout=subprocess.DEVNULL)

        profile_runs, variable_runs = [], []
        for _ in range(args.runs):
            profile_runs.append(measure([QUORCTL, "lookup", APPLIANCE], by_profile))
            variable_runs.append(measure([QUORCTL, "lookup", APPLIANCE], by_variable))
        t_p = statistics.median(x[0] for x in profile_runs)
        t_v = statistics.median(x[0] for x in variable_runs)
        m_p = statistics.median(x[1] for x in profile_runs)
        m_v = statistics.median(x[1] for x in variable_runs)
        print("lookup:")
        print(f"  cafile         median {t_p * 1000:8.1f} ms  peak RSS {m_p / 1024:6.1f} MiB")
        print(f"  SSL_CERT_FILE  median {t_v * 1000:8.1f} ms  peak RSS {m_v / 1024:6.1f} MiB")
        print(f"  ratio          time {t_p / t_v:.2f}x  memory {m_p / m_v:.2f}x  (cafile / SSL_CERT_FILE)")


if __name__ == "__main__":
    main()
