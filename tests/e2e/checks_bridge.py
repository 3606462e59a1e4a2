"""The bridge's side of the checks' comparison suites: many documents through
the real binary with `-extra checks`, in as few runs as the bridge allows,
each document's checks.csv read back as findings."""

import os
import re
import shutil

from checks_reference import read_checks_csv
from parser_support import ParserTestCase, invoice, result_error

_FAILED_FILE = re.compile(rb"(?:Error processing file |Skipping file ')(d\d+\.xml)")


class ChecksBridgeCase(ParserTestCase):
    def skipUnlessBridgeChecks(self):
        """Skips the test while the bridge refuses `-extra checks` as an
        unknown item (an input error, before anything is read)."""
        self.write("probe.xml", invoice("1", [("1", "probe")]))
        self.assertRan(self.run_parser("ParseEracun", "-i", "probe.xml", "-dir", "probe",
                                       "-extra", "checks", result="probe.txt"))
        if self.read("probe.txt").startswith(result_error(100, "Input error - -extra has an "
                                                               "unknown item 'checks'")):
            self.skipTest("the bridge does not know -extra checks yet")

    def bridge_findings(self, documents):
        """{name: (findings, records)} of the bridge's checks.csv for each of
        `documents` (name -> bytes); None for a document left without one.

        ParseFolder takes them all at once; a folder run ends at a document
        it refuses, so that one is run alone with ParseEracun and the folder
        run goes on with the documents it had not reached."""
        names = {}
        pending = self.path("checks-in")
        os.makedirs(pending)
        for name, document in documents.items():
            staged = f"d{len(names):05d}.xml"
            names[staged] = name
            with open(os.path.join(pending, staged), "wb") as f:
                f.write(document)
        found = {}
        rounds = 0
        while os.listdir(pending):
            left = len(os.listdir(pending))
            rounds += 1
            out = f"checks-out-{rounds}"
            self.assertRan(self.run_parser("ParseFolder", "-i", "checks-in", "-dir", out,
                                           "-extra", "checks", result="checks-result.txt",
                                           timeout=1800))
            result = self.read("checks-result.txt")
            for staged in os.listdir(pending):
                table = self.path(out, staged[:-4], "checks.csv")
                if os.path.exists(table):
                    found[names[staged]] = self._read_table(table)
                    os.remove(os.path.join(pending, staged))
            if result != b"OK":
                refused = _FAILED_FILE.search(result)
                self.assertIsNotNone(refused, result.decode("utf-8", "replace"))
                staged = refused.group(1).decode("ascii")
                if os.path.exists(os.path.join(pending, staged)):
                    found[names[staged]] = self._run_alone(staged)
                    os.remove(os.path.join(pending, staged))
            shutil.rmtree(self.path(out), ignore_errors=True)
            self.assertLess(len(os.listdir(pending)), left,
                            "a folder run took none of the documents: "
                            + result.decode("utf-8", "replace"))
        return {name: found.get(name) for name in documents}

    def _run_alone(self, staged):
        self.assertRan(self.run_parser("ParseEracun", "-i", os.path.join("checks-in", staged),
                                       "-dir", "checks-one", "-extra", "checks",
                                       result="checks-one.txt"))
        table = self.path("checks-one", "checks.csv")
        try:
            return self._read_table(table) if os.path.exists(table) else None
        finally:
            shutil.rmtree(self.path("checks-one"), ignore_errors=True)

    def _read_table(self, path):
        with open(path, "rb") as f:
            data = f.read()
        self.assertWellFormedCsv(data, 5)
        return read_checks_csv(data)
