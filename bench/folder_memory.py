#!/usr/bin/env python3
"""Peak memory of a ParseFolder run over invoices that each carry a large PDF.

Writes COUNT invoices (32 by default), each embedding a PDF of SIZE MB (16 by
default), and converts the folder with -extra attachments at each worker
count given (1, 8 and 16 by default; ACCBRIDGE_PARSER_THREADS pins it),
printing the wall time and the peak resident set size that GNU time reports
for the child alone. A baseline binary, when given, runs the same folder in
alternating runs, for before/after figures.

Usage: python3 bench/folder_memory.py [--build build] [--baseline OTHER_BINARY]
                                      [--count 32] [--size 16] [--threads 1,8,16]
"""

import argparse
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time

GNU_TIME = "/usr/bin/time"
CAC = "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
CBC = "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2"


def write_invoices(folder, count, size_mb):
    os.makedirs(folder)
    pdf = b"%PDF-1.4\n" + os.urandom(size_mb * 1024 * 1024 - 9)
    payload = base64.encodebytes(pdf).decode("ascii")  # wrapped, as mail clients write it
    for i in range(count):
        with open(os.path.join(folder, f"racun-{i:03d}.xml"), "w", encoding="ascii") as f:
            f.write(f'<?xml version="1.0" encoding="UTF-8"?>\n'
                    f'<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" '
                    f'xmlns:cac="{CAC}" xmlns:cbc="{CBC}"><cbc:ID>R-{i}</cbc:ID>'
                    "<cac:AdditionalDocumentReference><cbc:ID>1</cbc:ID><cac:Attachment>"
                    '<cbc:EmbeddedDocumentBinaryObject mimeCode="application/pdf" '
                    f'filename="racun-{i}.pdf">{payload}</cbc:EmbeddedDocumentBinaryObject>'
                    "</cac:Attachment></cac:AdditionalDocumentReference>"
                    "<cac:InvoiceLine><cbc:ID>1</cbc:ID><cac:Item><cbc:Name>Usluga</cbc:Name>"
                    "</cac:Item></cac:InvoiceLine></Invoice>")


def run(binary, invoices, out, threads, work):
    shutil.rmtree(out, ignore_errors=True)
    report = os.path.join(work, ".peak")
    env = dict(os.environ, ACCBRIDGE_PARSER_THREADS=str(threads))
    start = time.perf_counter()
    subprocess.run([GNU_TIME, "-f", "%M", "-o", report, binary, "-api_parser", "-method",
                    "ParseFolder", "-o", os.path.join(work, "result.txt"), "-i", invoices,
                    "-dir", out, "-extra", "attachments"],
                   env=env, check=True, stdout=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    with open(os.path.join(work, "result.txt"), "rb") as f:
        if f.read() != b"OK":
            raise SystemExit(f"{binary} did not convert the folder")
    with open(report) as f:
        return elapsed, int(f.read().split()[-1])


def main():
    parser = argparse.ArgumentParser(description="ParseFolder peak memory with large attachments")
    parser.add_argument("--build", default="build")
    parser.add_argument("--baseline")
    parser.add_argument("--count", type=int, default=32)
    parser.add_argument("--size", type=int, default=16, help="MB per attached PDF")
    parser.add_argument("--threads", default="1,8,16")
    args = parser.parse_args()
    if not os.path.exists(GNU_TIME):
        raise SystemExit("needs GNU time (/usr/bin/time)")
    binaries = [("this build", os.path.abspath(os.path.join(args.build, "accbridge")))]
    if args.baseline:
        binaries.append(("baseline", os.path.abspath(args.baseline)))
    work = tempfile.mkdtemp(prefix="accbridge-folder-memory-")
    try:
        invoices = os.path.join(work, "invoices")
        write_invoices(invoices, args.count, args.size)
        print(f"{args.count} invoices, each with a {args.size} MB PDF, -extra attachments")
        for threads in (int(t) for t in args.threads.split(",")):
            for label, binary in binaries:
                elapsed, peak = run(binary, invoices, os.path.join(work, "out"), threads, work)
                print(f"{threads:3d} threads  {label:10s}  peak {peak / 1024:7.1f} MB  "
                      f"{elapsed:6.2f} s")
                sys.stdout.flush()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
