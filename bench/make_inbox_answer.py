#!/usr/bin/env python3
"""Writes a QueryInbox answer of N items (default 100,000, about 40 MB) as the
e-invoice service sends it: a JSON array of objects with the thirteen members
every inbox item has, a few more, Croatian letters, nulls, numbers and dates.

Usage: make_inbox_answer.py OUTPUT.json [ITEMS]
"""

import json
import random
import sys

COMPANIES = ["Drvoprerada Čakovec d.o.o.", "Šibenski brodogradilište d.d.", "Mljekara Žminj j.d.o.o.",
             "Obrt \"Kovačić\"; vl. Ivo Kovačić", "Đakovačka tiskara d.o.o.", "Zagrebačka pekara d.o.o."]
STATUSES = [(20, "Poslan"), (30, "Preuzet"), (40, "Odbijen"), (45, "Zaprimljen")]


def stamp(rng, day):
    return (f"2024-{1 + day % 12:02d}-{1 + day % 28:02d}T{rng.randrange(24):02d}:"
            f"{rng.randrange(60):02d}:{rng.randrange(60):02d}")


def item(rng, n):
    status_id, status_name = STATUSES[n % len(STATUSES)]
    day = rng.randrange(365)
    fields = {
        "ElectronicId": 4_000_000 + n,
        "DocumentNr": f"{n % 9000 + 1}/PJ{n % 7 + 1}/{1 + n % 3}",
        "DocumentTypeId": 1,
        "DocumentTypeName": "Račun",
        "StatusId": status_id,
        "StatusName": status_name,
        "SenderBusinessNumber": f"{rng.randrange(10**10, 10**11)}",
        "SenderBusinessUnit": None if n % 5 else f"PJ-{n % 13:02d}",
        "SenderBusinessName": COMPANIES[n % len(COMPANIES)],
        "Updated": stamp(rng, day),
        "Sent": stamp(rng, day),
        "Delivered": stamp(rng, day) if n % 3 else None,
        "Imported": n % 4 == 0,
        "Amount": round(rng.uniform(1, 100000), 2),
        "Note": "Napomena: isporuka u dva dijela\npo dogovoru" if n % 10 == 0 else "",
    }
    if n % 20 == 0:  # later items may lack a member of the first: an empty field
        fields["Attachments"] = [{"Name": f"prilog{n}.pdf", "Size": 1024 + n}]
    return fields


def main():
    output = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100_000
    rng = random.Random(20240301)
    items = [item(rng, n) for n in range(count)]
    with open(output, "w", encoding="utf-8") as f:
        json.dump(items, f, ensure_ascii=False)


if __name__ == "__main__":
    main()
