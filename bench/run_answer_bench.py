#!/usr/bin/env python3
"""End-to-end benchmark of the e-invoice table answers: the real binary runs
QueryInbox against a local HTTPS server (the test harness's, with its test
CA) that streams a generated answer of 100,000 items (about 40 MB) from
disk, and writes the CSV. The reference, measured in the same run, is the
plain python3 json + csv script (bench/inbox_to_csv.py) converting the same
answer from a file. Prints min and median wall time of several runs of each,
their ratio, and the peak resident memory of each; then, with --big, one run
against an answer of about 1 GB (its peak memory against its size); with
--bank, the same answer as bank data converted to XML (GetAccounts).
The CSV of both must be identical. With --baseline OTHER_BINARY an earlier
build runs in the same alternating runs (its CSV identical too), for
before/after ratios on a busy machine. Not part of the test suite.

With --gzip, the
same answer gzip-compressed against it plain: accbridge's wall and CPU time.

Usage: python3 bench/run_answer_bench.py [--build build] [--runs 5] [--big] [--bank] [--gzip]
           [--baseline OTHER_BINARY]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import harness  # noqa: E402  (the e2e harness: HTTPS server and test CA)

CREDENTIALS = ["-Username", "u", "-Password", "p", "-CompanyId", "1", "-SoftwareId", "s"]
PIECE = 1 << 20


def file_route(path, coding=None):
    """Streams the answer from disk, so the server never holds it whole; with
    `coding`, the file is the answer so compressed."""
    size = os.path.getsize(path)

    def reply(handler, received):
        handler.send_response(200)
        handler.send_header("Content-Type", "application/json; charset=utf-8")
        if coding:
            handler.send_header("Content-Encoding", coding)
        handler.send_header("Content-Length", str(size))
        handler.end_headers()
        with open(path, "rb") as f:
            while True:
                piece = f.read(PIECE)
                if not piece:
                    break
                handler.wfile.write(piece)
    return reply


def measured(command, env=None, cwd=None):
    """Wall time in seconds, peak resident memory in bytes, standard output
    and CPU time (user and system) in seconds of one run.

    The peak comes from GNU time, a small process: a child forked from this
    script would count this script's own memory in its peak, as the kernel
    keeps the largest resident size a process had, before its exec too."""
    with tempfile.NamedTemporaryFile(prefix="answer-bench-rss-") as rss:
        start = time.monotonic()
        process = subprocess.run(["/usr/bin/time", "-f", "%M %U %S", "-o", rss.name, *command],
                                 env=env, cwd=cwd, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, check=False)
        elapsed = time.monotonic() - start
        if process.returncode != 0:
            sys.exit(f"{command[0]} failed: {process.stderr.decode(errors='replace')}")
        peak_kib, user, system = rss.read().split()[-3:]
    return elapsed, int(peak_kib) * 1024, process.stdout, float(user) + float(system)


def summary(label, times, peaks):
    print(f"{label}: min {min(times):.3f} s, median {statistics.median(times):.3f} s, "
          f"peak memory {max(peaks) / 2**20:.1f} MiB")


def make_big_answer(small, big, copies):
    """`copies` times the items of the small answer, in one list."""
    with open(small, "rb") as f:
        inner = f.read().strip()[1:-1]
    with open(big, "wb") as f:
        f.write(b"[")
        for n in range(copies):
            if n:
                f.write(b",")
            f.write(inner)
        f.write(b"]")


def compare_gzip(server, answer, command, env, work, runs):
    """The answer plain and gzip-compressed (level 6, a common server
    setting), interleaved: the client's wall and CPU time for each."""
    import gzip
    compressed = answer + ".gz"
    with open(answer, "rb") as f, gzip.open(compressed, "wb", compresslevel=6) as g:
        shutil.copyfileobj(f, g)
    routes = {"plain": file_route(answer), "gzip": file_route(compressed, "gzip")}
    results = {name: ([], []) for name in routes}
    outputs = {}
    for _ in range(runs):
        for name, route in routes.items():
            server.route("/apis/v2/queryinbox", route)
            elapsed, _, _, cpu = measured(command, env=env, cwd=work)
            results[name][0].append(elapsed)
            results[name][1].append(cpu)
            with open(os.path.join(work, "out.csv"), "rb") as f:
                outputs[name] = f.read()
    if outputs["plain"] != outputs["gzip"]:
        sys.exit("the CSV of the compressed answer differs")
    print(f"The same answer plain ({os.path.getsize(answer) / 2**20:.1f} MiB) and gzip-compressed "
          f"({os.path.getsize(compressed) / 2**20:.1f} MiB), accbridge, {runs} runs each:")
    for name, (times, cpus) in results.items():
        print(f"  {name:5s} wall min {min(times):.3f} s, median {statistics.median(times):.3f} s; "
              f"CPU min {min(cpus):.2f} s, median {statistics.median(cpus):.2f} s")
    server.route("/apis/v2/queryinbox", file_route(answer))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--big", action="store_true", help="also one run of a 1 GB answer")
    parser.add_argument("--gzip", action="store_true",
                        help="also the same answer gzip-compressed against it plain")
    parser.add_argument("--baseline", help="an earlier build, run alternately with this one")
    parser.add_argument("--bank", action="store_true",
                        help="also the same answer as bank data, converted to XML")
    options = parser.parse_args()
    binary = os.path.join(os.path.abspath(options.build), "accbridge")

    work = tempfile.mkdtemp(prefix="answer-bench-")
    server = harness.HttpsServer()
    try:
        answer = os.path.join(work, "answer.json")
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "make_inbox_answer.py"),
                        answer, "100000"], check=True)
        size = os.path.getsize(answer)
        env = {**os.environ, "ACCBRIDGE_CA_BUNDLE": harness.certificates().ca,
               "ACCBRIDGE_ERACUN_ORIGIN": server.origin}
        server.route("/apis/v2/queryinbox", file_route(answer))
        command = [binary, "-api_eracun", "-method", "QueryInbox", "-o", "out.csv", *CREDENTIALS]
        reference = [sys.executable, os.path.join(ROOT, "bench", "inbox_to_csv.py"), answer,
                     os.path.join(work, "python.csv")]

        baseline_command = ([os.path.abspath(options.baseline), *command[1:-len(CREDENTIALS) - 1],
                             "baseline.csv", *CREDENTIALS] if options.baseline else None)
        ours, python, baseline = ([], []), ([], []), ([], [])
        for _ in range(options.runs):  # interleaved, so all meet the same machine
            elapsed, peak, _, _ = measured(command, env=env, cwd=work)
            ours[0].append(elapsed)
            ours[1].append(peak)
            elapsed, peak, _, _ = measured(reference)
            python[0].append(elapsed)
            python[1].append(peak)
            if baseline_command:
                elapsed, peak, _, _ = measured(baseline_command, env=env, cwd=work)
                baseline[0].append(elapsed)
                baseline[1].append(peak)
        with open(os.path.join(work, "out.csv"), "rb") as a, \
                open(os.path.join(work, "python.csv"), "rb") as b:
            if a.read() != b.read():
                sys.exit("the two CSV files differ")
        print(f"QueryInbox answer of 100,000 items, {size / 2**20:.1f} MiB, to CSV "
              f"({options.runs} runs each; identical CSV):")
        summary("  accbridge over loopback HTTPS", *ours)
        summary("  python3 json + csv from a file", *python)
        print(f"  python3 / accbridge: min {min(python[0]) / min(ours[0]):.1f}x, "
              f"median {statistics.median(python[0]) / statistics.median(ours[0]):.1f}x "
              f"(goal: at least 10x)")
        print(f"  accbridge peak memory / answer size: {max(ours[1]) / size:.2f} (goal: at most 1)")
        if baseline_command:
            with open(os.path.join(work, "out.csv"), "rb") as a, \
                    open(os.path.join(work, "baseline.csv"), "rb") as b:
                if a.read() != b.read():
                    sys.exit("the baseline's CSV differs")
            summary("  baseline over loopback HTTPS", *baseline)
            print(f"  accbridge / baseline wall time: min {min(ours[0]) / min(baseline[0]):.3f}, "
                  f"median {statistics.median(ours[0]) / statistics.median(baseline[0]):.3f}; "
                  f"peak memory {max(ours[1]) / max(baseline[1]):.3f}")
        leftovers = [name for name in os.listdir(work) if name.startswith("~accbridge-")]
        if leftovers:
            sys.exit(f"staged files left behind: {leftovers}")

        if options.bank:
            server.route("/api/v1/getaccounts", file_route(answer))
            bank_env = {**env, "ACCBRIDGE_EPLATI_ORIGIN": server.origin}
            bank = [binary, "-api_eplati", "-method", "GetAccounts", "-o", "out.xml",
                    "-username", "u", "-password", "p", "-companyId", "c", "-softwareId", "s"]
            times, peaks = [], []
            for _ in range(options.runs):
                elapsed, peak, _, _ = measured(bank, env=bank_env, cwd=work)
                times.append(elapsed)
                peaks.append(peak)
            xml_size = os.path.getsize(os.path.join(work, "out.xml"))
            print(f"The same answer as bank data (GetAccounts) to XML of {xml_size / 2**20:.1f} MiB:")
            summary("  accbridge over loopback HTTPS", times, peaks)
            print(f"  accbridge peak memory / answer size: {max(peaks) / size:.2f} "
                  f"(goal: at most 1)")

        if options.gzip:
            compare_gzip(server, answer, command, env, work, options.runs)

        if options.big:
            big = os.path.join(work, "big.json")
            make_big_answer(answer, big, max(1, round(2**30 / size)))
            big_size = os.path.getsize(big)
            server.route("/apis/v2/queryinbox", file_route(big))
            elapsed, peak, _, _ = measured(command, env=env, cwd=work)
            print(f"QueryInbox answer of {big_size / 2**30:.2f} GiB to CSV: {elapsed:.2f} s, "
                  f"peak memory {peak / 2**20:.1f} MiB ({peak / big_size:.3f} of the answer)")
    finally:
        server.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
