"""Peak memory of a large update download.

Serves a body of the given size (200 MB by default) from the local HTTPS test
server, generated as it is sent, lets the real binary download it with
-api_velmora -method downloadVersion, and prints the child's peak resident
set size next to that of a one-byte download. The body is streamed to disk,
so the two should stay close whatever the size.

Usage: python3 bench/download_memory.py [build/accbridge] [size in MB]
"""

import os
import shutil
import subprocess
import sys
import tempfile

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
    child = subprocess.Popen([binary, "-api_velmora", "-method", "downloadVersion",
                              "-o", target], env=env, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0 or os.path.getsize(target) != size:
        raise SystemExit(f"download of {size} bytes failed (exit {child.returncode})")
    return usage.ru_maxrss  # KiB on Linux


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "accbridge")
    megabytes = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    server = HttpsServer()
    folder = tempfile.mkdtemp(prefix="accbridge-bench-")
    try:
        small = download(binary, server, 1, folder)
        large = download(binary, server, megabytes * 1000 * 1000, folder)
    finally:
        shutil.rmtree(folder, True)
        server.close()
    print(f"peak RSS, 1-byte download:   {small / 1024:.1f} MiB")
    print(f"peak RSS, {megabytes} MB download: {large / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
