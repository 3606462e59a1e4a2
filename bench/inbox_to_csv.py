#!/usr/bin/env python3
"""The same conversion in plain python3 (json + csv), for comparison with the
C++ driver: parse, check the inbox item members, write the semicolon CSV.
Reports CPU time of that step and the peak resident memory.

Usage: inbox_to_csv.py ANSWER.json OUTPUT.csv
"""

import csv
import json
import resource
import sys
import time

EXPECTED_INBOX_ITEM_KEYS = [
    "ElectronicId", "DocumentNr", "DocumentTypeId", "DocumentTypeName", "StatusId", "StatusName",
    "SenderBusinessNumber", "SenderBusinessUnit", "SenderBusinessName", "Updated", "Sent",
    "Delivered", "Imported",
]


def main():
    with open(sys.argv[1], "rb") as f:
        body = f.read()
    start = time.process_time()
    data = json.loads(body.decode("utf-8"))
    valid = isinstance(data, list) and all(
        isinstance(item, dict) and all(key in item for key in EXPECTED_INBOX_ITEM_KEYS)
        for item in data)
    if not valid or not data:
        sys.exit("not an inbox list")
    with open(sys.argv[2], "w", encoding="utf-8", newline="") as out:
        writer = csv.DictWriter(out, fieldnames=list(data[0].keys()), delimiter=";",
                                lineterminator="\r\n")
        writer.writeheader()
        writer.writerows(data)
    cpu = time.process_time() - start
    answer_mib = len(body) / (1024 * 1024)
    peak_mib = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
    print(f"answer      {answer_mib:.1f} MiB")
    print(f"cpu         {cpu:.3f} s (parse + check + convert)")
    print(f"peak rss    {peak_mib:.1f} MiB ({peak_mib / answer_mib:.2f} x the answer)")


if __name__ == "__main__":
    main()
