#!/usr/bin/env python3
"""Start-up benchmark: a run of accbridge that selects no service against
/bin/true, measured in the same run, alternating, many times each. Prints the
minimum and median wall time of each and their ratio, and the shared
libraries the program loads at start.

Usage (after a Release build into build/): python3 bench/startup.py [--build build] [--runs 300]
"""

import argparse
import os
import statistics
import subprocess
import time


def wall(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description="accbridge start-up benchmark")
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=300)
    args = parser.parse_args()
    accbridge = os.path.join(os.path.abspath(args.build), "accbridge")
    commands = {"accbridge, no service": [accbridge], "/bin/true": ["/bin/true"]}
    times = {name: [] for name in commands}
    for _ in range(10):  # warm the page cache
        for command in commands.values():
            wall(command)
    for _ in range(args.runs):
        for name, command in commands.items():
            times[name].append(wall(command))
    for name, runs in times.items():
        print(f"{name:24s} min {min(runs) * 1000:6.2f} ms  median "
              f"{statistics.median(runs) * 1000:6.2f} ms")
    mine, floor = times["accbridge, no service"], times["/bin/true"]
    print(f"ratio: min {min(mine) / min(floor):.2f}, median "
          f"{statistics.median(mine) / statistics.median(floor):.2f}")
    libraries = subprocess.run(["ldd", accbridge], capture_output=True, text=True).stdout
    print(f"shared objects at start: {len(libraries.strip().splitlines())}")


if __name__ == "__main__":
    main()
