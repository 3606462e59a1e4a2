#!/usr/bin/env python3
"""The parser benchmark. Generates 2,000 invoices of 10 to 50 KB, then times

  * the floor: one process that only parses every file with expat
    (bench/expat_floor.cpp, one parser reset between files);
  * xmllint --noout over the same files, one process (when installed);
  * bench/parse_folder.py, the same conversion written with Python's
    ElementTree (its output is checked to be byte-identical first);
  * accbridge -api_parser -method ParseFolder over the same folder, into an
    output folder that does not exist yet, and again into the previous
    output (which the run must empty first), and fresh with both extra
    tables (-extra vat,attachments);

in alternating runs, and reports the minimum and median of each and their
ratios.
It also compares the peak memory of ParseFolder over 200 and over 2,000
files, and times a single ParseEracun run on a 20 KB invoice against a run
that selects no service (process start-up alone).

With --cii the invoices are cross-industry invoices (the second EN 16931
syntax) of the same sizes. --baseline OTHER_BINARY times another accbridge
(an earlier build) in the same alternating runs, so that the two can be
compared on a busy machine; its output is not checked.

Usage (from the repository root, after building into build/):
  python3 bench/run.py [--build build] [--count 2000] [--runs 7] [--cii]
                       [--baseline OTHER_BINARY]
Peak memory is read with GNU time (/usr/bin/time, Debian package "time").
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from generate_invoices import generate, make_cii_invoice, make_invoice  # noqa: E402

GNU_TIME = "/usr/bin/time"


def run_once(command, cwd):
    """Wall time in seconds and peak resident memory in KB (None when GNU time
    is missing). The memory comes from GNU time because a child of this Python
    process would report Python's own peak as its starting point."""
    report = os.path.join(cwd, ".peak")
    prefix = [GNU_TIME, "-f", "%M", "-o", report] if os.path.exists(GNU_TIME) else []
    start = time.perf_counter()
    completed = subprocess.run(prefix + command, cwd=cwd, stdout=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if completed.returncode != 0:
        raise SystemExit(f"failed ({completed.returncode}): {' '.join(command)}")
    if not prefix:
        return elapsed, None
    with open(report) as f:
        return elapsed, int(f.read().split()[-1])


def best_of(runs, *commands, before=None):
    """Runs the commands in turn, `runs` rounds; gives (best time, peak) each."""
    return [(min(times), peak) for times, peak in timed(runs, *commands, before=before)]


def timed(runs, *commands, before=None):
    """Runs the commands in turn, `runs` rounds; gives (all times, peak) each.
    `before`, when given, runs before each command; a command may be a pair
    (command, cwd) or a triple with its own preparation."""
    results = [[] for _ in commands]
    for _ in range(runs):
        for i, entry in enumerate(commands):
            command, cwd = entry[0], entry[1]
            prepare = entry[2] if len(entry) > 2 else before
            if prepare:
                prepare()
            results[i].append(run_once(command, cwd))
    summary = []
    for r in results:
        peaks = [m for _, m in r if m is not None]
        summary.append((sorted(t for t, _ in r), max(peaks) if peaks else None))
    return summary


def median(times):
    middle = len(times) // 2
    return times[middle] if len(times) % 2 else (times[middle - 1] + times[middle]) / 2


def megabytes(kb):
    return "n/a" if kb is None else f"{kb / 1024:.1f} MB"


def main():
    parser = argparse.ArgumentParser(description="accbridge parser benchmark")
    parser.add_argument("--build", default="build")
    parser.add_argument("--count", type=int, default=2000)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--cii", action="store_true", help="cross-industry invoices")
    parser.add_argument("--baseline", help="another accbridge binary to time alongside")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    subprocess.run(["cmake", "--build", build, "--target", "accbridge", "expat_floor"],
                   check=True, stdout=subprocess.DEVNULL)
    accbridge = os.path.join(build, "accbridge")
    floor = os.path.join(build, "bench", "expat_floor")

    work = tempfile.mkdtemp(prefix="accbridge-bench-")
    try:
        invoices = os.path.join(work, "invoices")
        total = generate(invoices, args.count, cii=args.cii)
        kind = "cross-industry invoices" if args.cii else "invoices"
        print(f"{args.count} {kind}, {total / 1e6:.1f} MB")

        out = os.path.join(work, "out")
        reference = os.path.join(work, "reference")
        folder = [accbridge, "-api_parser", "-method", "ParseFolder", "-o", "result.txt",
                  "-i", invoices, "-dir", out]
        python = [sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                               "parse_folder.py"), invoices, reference]
        fresh = lambda: shutil.rmtree(out, ignore_errors=True)  # noqa: E731
        extras_out = os.path.join(work, "extras-out")
        extras = [accbridge, "-api_parser", "-method", "ParseFolder", "-o", "extras.txt",
                  "-i", invoices, "-dir", extras_out, "-extra", "vat,attachments"]
        subprocess.run(folder, cwd=work, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(python, cwd=work, check=True)
        if subprocess.run(["diff", "-r", "-q", out, reference]).returncode != 0:
            raise SystemExit("the Python reference converts differently")
        files = sorted(os.path.join(invoices, n) for n in os.listdir(invoices))
        commands = [("floor (expat only)", [floor, invoices], work, None),
                    ("ParseFolder, fresh", folder, work, fresh),
                    ("ParseFolder, rerun", folder, work, None),
                    ("ParseFolder, extras", extras, work,
                     lambda: shutil.rmtree(extras_out, ignore_errors=True)),
                    ("Python ElementTree", python,  work,
                     lambda: shutil.rmtree(reference, ignore_errors=True))]
        if args.baseline:
            baseline_out = os.path.join(work, "baseline-out")
            baseline = [os.path.abspath(args.baseline), "-api_parser", "-method", "ParseFolder",
                        "-o", "baseline.txt", "-i", invoices, "-dir", baseline_out]
            commands.insert(2, ("ParseFolder, baseline", baseline, work,
                                lambda: shutil.rmtree(baseline_out, ignore_errors=True)))
        xmllint = shutil.which("xmllint")
        if xmllint:
            commands.insert(1, ("xmllint --noout", [xmllint, "--noout"] + files, work, None))
        results = timed(args.runs, *[(c, cwd, prep) for _, c, cwd, prep in commands])
        with open(os.path.join(work, "result.txt"), "rb") as f:
            if f.read() != b"OK":
                raise SystemExit("ParseFolder did not report OK")
        times = {name: r for (name, *_), r in zip(commands, results)}
        for name, (runs, peak) in times.items():
            print(f"{name:22s}  min {runs[0]:6.3f} s  median {median(runs):6.3f} s"
                  f"   peak {megabytes(peak)}")
        for name in ("ParseFolder, fresh", "ParseFolder, rerun", "ParseFolder, extras",
                     "ParseFolder, baseline"):
            if name not in times:
                continue
            mine = times[name][0]
            for against in ("floor (expat only)", "xmllint --noout"):
                if against in times:
                    theirs = times[against][0]
                    print(f"{name} / {against}: min {mine[0] / theirs[0]:.2f}"
                          f", median {median(mine) / median(theirs):.2f}")
            python_runs = times["Python ElementTree"][0]
            print(f"Python ElementTree / {name}: min {python_runs[0] / mine[0]:.1f}"
                  f", median {median(python_runs) / median(mine):.1f}")

        few = max(args.count // 10, 1)
        small = os.path.join(work, "few")
        generate(small, few, cii=args.cii)
        (few_time, few_peak), = best_of(
            3, (folder[:7] + [small, "-dir", out], work),
            before=lambda: shutil.rmtree(out, ignore_errors=True))
        print(f"ParseFolder, {few:5d} files {few_time:7.3f} s   peak {megabytes(few_peak)}")

        one = os.path.join(work, "one.xml")
        with open(one, "w", encoding="utf-8") as f:
            make = make_cii_invoice if args.cii else make_invoice
            f.write(make(random.Random(7), 1, 20 * 1024))
        single = [accbridge, "-api_parser", "-method", "ParseEracun", "-o", "one.txt",
                  "-i", one, "-dir", "one-out"]
        (single_time, _), (idle_time, _) = best_of(20, (single, work), ([accbridge], work))
        print(f"ParseEracun, {os.path.getsize(one) / 1024:.0f} KB file  {single_time * 1000:7.1f} ms"
              f"   (start-up alone, no service selected: {idle_time * 1000:.1f} ms)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
