"""What a credential helper costs: one lookup and a 1,000-line fleet run with
the admin token in the profile, and with it from a helper (a shell script
that prints it, and the shipped pass helper over a throw-away password store
when pass and gpg are installed), interleaved in one run against one sandbox.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile

from benchlib import QUORCTL, ROOT, Sandbox, drop_profile_keys, measure

LINES = 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--runs", type=int, default=21, help="runs of each one-lookup side (default 21)")
    parser.add_argument("--fleet-runs", type=int, default=5, help="runs of each fleet side (default 5)")
    args = parser.parse_args()

    with Sandbox("--preload", str(LINES), "--preload-ids", "{work}/ids") as sandbox:
        work = sandbox.work
        ids = os.path.join(work, "ids")
        first = open(ids).readline().strip()
        base_env = dict(sandbox.env)
        configs = {"token in the profile": sandbox.config}

        script = os.path.join(work, "helper")
        with open(script, "w") as out:
            out.write("#!/bin/sh\ncat >/dev/null\n"
                      f"printf '%s\\n' '{{\"version\":1,\"tokens\":{{\"admintoken\":\"{sandbox.admin}\"}}}}'\n")
        os.chmod(script, 0o700)
        no_token = os.path.join(work, "no-token.yaml")
        drop_profile_keys(sandbox.config, no_token, "admintoken")
        with open(no_token, "a") as out:
            out.write(f"  credential_helper: {script}\n")
        configs["a shell-script helper"] = no_token

        env = dict(base_env)
        if shutil.which("pass") and shutil.which("gpg"):
            env["GNUPGHOME"] = tempfile.mkdtemp(prefix="gnupg-", dir=work)
            env["PASSWORD_STORE_DIR"] = os.path.join(work, "store")
            quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            subprocess.run(["gpg", "--batch", "--pinentry-mode", "loopback", "--passphrase", "", "--quick-gen-key",
                            "bench <bench@quorctl.invalid>", "default", "default", "never"], env=env, **quiet)
            subprocess.run(["pass", "init", "bench@quorctl.invalid"], env=env, **quiet)
            subprocess.run(["pass", "insert", "-m", "quorctl/development/admintoken"], env=env,
                           input=(sandbox.admin + "\n").encode(), **quiet)
            passed = os.path.join(work, "pass.yaml")
            drop_profile_keys(sandbox.config, passed, "admintoken")
            with open(passed, "a") as out:
                out.write(f"  credential_helper: {os.path.join(ROOT, 'helpers', 'quorctl-credential-pass')}\n")
            configs["the pass helper"] = passed

        def side_env(config):
            return dict(env, QUORCTL_CONFIG=config)

        one = {name: [] for name in configs}
        for _ in range(args.runs):  # interleaved, so drift hits every side alike
            for name, config in configs.items():
                one[name].append(measure([QUORCTL, "lookup", first], side_env(config))[0])
        fleet = {name: [] for name in configs}
        for _ in range(args.fleet_runs):
            for name, config in configs.items():
                fleet[name].append(measure([QUORCTL, "-o", "json", "lookup", "--from", ids, "--parallel", "8"],
                                           side_env(config))[0])
        ref_one = statistics.median(one["token in the profile"])
        ref_fleet = statistics.median(fleet["token in the profile"])
        print(f"one lookup, median of {args.runs}; {LINES} lookups (--parallel 8), median of {args.fleet_runs}")
        for name in configs:
            o, f = statistics.median(one[name]), statistics.median(fleet[name])
            print(f"  {name:22} one {o * 1000:7.1f} ms ({o / ref_one:.2f}x)   fleet {f * 1000:7.1f} ms "
                  f"({f / ref_fleet:.2f}x)")
        if "GNUPGHOME" in env:
            subprocess.run(["gpgconf", "--kill", "gpg-agent"], env=env)


if __name__ == "__main__":
    main()
