"""A charset label the program does not know means UTF-8, as no label does:
every kind of answer (CSV, XML, text, statement list, update information)
comes out exactly as it does for the same bytes without a label."""

import json
import os
import unittest

from harness import E2ETestCase, Reply

ERACUN_LOGIN = ["-Username", "u", "-Password", "p", "-CompanyId", "1", "-SoftwareId", "s"]
EPLATI_LOGIN = ["-username", "u", "-password", "p", "-companyId", "c", "-softwareId", "s"]
INBOX_ITEM = {"ElectronicId": 1, "DocumentNr": "R-1/Čakovec", "DocumentTypeId": 1,
              "DocumentTypeName": "Račun", "StatusId": 30, "StatusName": "Preuzet",
              "SenderBusinessNumber": "12345678901", "SenderBusinessUnit": "",
              "SenderBusinessName": "Đurđevac d.o.o.", "Sent": "2024-01-02T03:04:05",
              "Delivered": None}
# (label, route, answer, arguments, what the run writes)
RUNS = [
    ("QueryInbox", "/apis/v2/queryinbox", [INBOX_ITEM],
     ["-api_eracun", "-method", "QueryInbox", "-o", "out", *ERACUN_LOGIN], "out"),
    ("Receive", "/apis/v2/receive", {"Naziv": "Čakovec – €"},
     ["-api_eracun", "-method", "Receive", "-o", "out", *ERACUN_LOGIN, "-ElectronicId", "1"],
     "out"),
    ("GetAccounts", "/api/v1/getaccounts", {"accounts": [{"name": "Žiro račun"}]},
     ["-api_eplati", "-method", "GetAccounts", "-o", "out", *EPLATI_LOGIN], "out"),
    ("GetBankStatements", "/api/v1/getbankstatements", [{"format": "pdf", "downloadLink": "ORIGIN/s/1", "naziv": "Izvod – č"}],
     ["-api_eplati", "-method", "GetBankStatements", "-o", "out", *EPLATI_LOGIN,
      "-merDateFrom", "1", "-merDateTo", "2"], "out"),
    ("informationVersion", "/velmora_update/api/v1/informationversion",
     {"type": "puna", "number": 7, "file": "nadogradnja.zip"},
     ["-api_velmora", "-method", "informationVersion", "-o", "out"], "out"),
]
UNKNOWN_LABELS = ["utf8mb4", "UTF8MB4", "x-no-such-charset", "\"utf-8mb4\""]


class UnknownCharsetLabelTest(E2ETestCase):
    def outcome(self, route, body, content_type, args, written):
        self.server.reset()
        self.server.route(route, Reply(200, body, {"Content-Type": content_type}))
        self.server.route("/s/1", Reply(200, b"%PDF statement"))
        folder = self.path(f"run{len(os.listdir(self.tmp))}")
        os.mkdir(folder)
        result = self.run_bridge(*args, cwd=folder)
        target = os.path.join(folder, written)
        if os.path.isdir(target):
            content = sorted(os.listdir(target))
        elif os.path.exists(target):
            with open(target, "rb") as f:
                content = f.read()
        else:
            content = None
        return result.stdout, result.returncode, content

    def test_an_unknown_label_reads_as_utf8(self):
        for name, route, answer, args, written in RUNS:
            body = json.dumps(answer, ensure_ascii=False).replace(
                "ORIGIN", self.server.origin).encode("utf-8")
            unlabelled = self.outcome(route, body, "application/json", args, written)
            self.assertEqual(unlabelled[:2], (f"Running {args[0]} \r\n".encode(), 0), name)
            self.assertTrue(unlabelled[2], name)
            for label in UNKNOWN_LABELS:
                with self.subTest(method=name, label=label):
                    self.assertEqual(
                        self.outcome(route, body, f"application/json; charset={label}", args,
                                     written), unlabelled)


if __name__ == "__main__":
    unittest.main()
