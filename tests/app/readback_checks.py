"""What the read-back scripts share: failures gathered and told together, and a program run
that ends the script when it fails."""

import subprocess
import sys

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(args, **kw):
    done = subprocess.run(args, capture_output=True, **kw)
    if done.returncode != 0:
        sys.exit(f"{args} failed ({done.returncode}): {done.stderr}")
    return done


def verdict(passed):
    """The script's exit code: the first failures printed, or `passed` when there were none."""
    if failures:
        for f in failures[:40]:
            print("FAIL:", f)
        print(f"{len(failures)} failures")
        return 1
    print(passed)
    return 0
