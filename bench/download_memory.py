"""Peak memory of a large update download.

Serves a body of the given size (200 MB by default) from the local HTTPS test
server, generated as it is sent, lets the real binary download it with
-api_velmora -method downloadVersion, and prints the child's peak resident
set size next to that of a one-byte download. The body is streamed to disk,
so the two should stay close whatever the size. With a baseline binary, an
earlier build downloads the same body in alternating runs (three each), and
the wall times and peaks are printed with their ratios.

Usage: python3 bench/download_memory.py [build/accbridge] [size in MB] [baseline binary]
"""

import os
import shutil
import subprocess
import sys
import statistics
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from harness import HttpsServer, certificates  # noqa: E402

CHUNK = b"\xa5" * (1 << 20)


def serve(size):
    def answer(handler, received):
        handler.send_response(200)
        handler.send_header("Content-Length", str(size))
        handler.send_header("Content-Type", "application/octet-stream")
        handler.end_headers()
        left = size
        while left > 0:
            part = CHUNK[:min(left, len(CHUNK))]
            handler.wfile.write(part)
            left -= len(part)
    return answer


def download(binary, server, size, folder):
    server.route("/velmora_update/api/v1/downloadversion", serve(size))
    target = os.path.join(folder, "update.bin")
    env = dict(os.environ, ACCBRIDGE_CA_BUNDLE=certificates().ca,
               ACCBRIDGE_VELMORA_ORIGIN=server.origin)
    start = time.monotonic()
    child = subprocess.Popen([binary, "-api_velmora", "-method", "downloadVersion",
                              "-o", target], env=env, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    download.seconds = time.monotonic() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0 or os.path.getsize(target) != size:
        raise SystemExit(f"download of {size} bytes failed (exit {child.returncode})")
    return usage.ru_maxrss  # KiB on Linux


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "accbridge")
    megabytes = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    baseline = sys.argv[3] if len(sys.argv) > 3 else None
    server = HttpsServer()
    folder = tempfile.mkdtemp(prefix="accbridge-bench-")
    times, base_times, base_large = [], [], 0
    try:
        small = download(binary, server, 1, folder)
        large = download(binary, server, megabytes * 1000 * 1000, folder)
        times.append(download.seconds)
        for _ in range(3 if baseline else 0):
            base_large = max(base_large, download(baseline, server, megabytes * 1000 * 1000,
                                                  folder))
            base_times.append(download.seconds)
            large = max(large, download(binary, server, megabytes * 1000 * 1000, folder))
            times.append(download.seconds)
    finally:
        shutil.rmtree(folder, True)
        server.close()
    print(f"peak RSS, 1-byte download:   {small / 1024:.1f} MiB")
    print(f"peak RSS, {megabytes} MB download: {large / 1024:.1f} MiB")
    if baseline:
        print(f"{megabytes} MB download wall time: min {min(times):.3f} s, median "
              f"{statistics.median(times):.3f} s; baseline min {min(base_times):.3f} s, median "
              f"{statistics.median(base_times):.3f} s")
        print(f"this / baseline: wall min {min(times) / min(base_times):.3f}, median "
              f"{statistics.median(times) / statistics.median(base_times):.3f}; peak RSS "
              f"{large / base_large:.3f}")


if __name__ == "__main__":
    main()
