"""The bridge's checks give the official artefacts' verdict: on every shared
sample (UBL, Croatian UBL, CII), on the whole invoices that come with the
official test sets, and on a few hundred generated invoices of both syntaxes,
most of them broken (sums, codes, parties, required elements, OIB check
digits), on samples whose coded values sit at the code-list rules' edges,
on samples holding what the syntax rules look for, and on Croatian invoices
made to break each Croatian rule, checks.csv holds exactly the failed asserts
the artefacts report under Saxon: the same rule ids, levels and places, as
many times, apart from the rules the bridge does not build yet."""

import os
import sys
import tempfile
import unittest

import checks_reference as reference
from checks_bridge import ChecksBridgeCase
from cii_syntax_variants import cii_syntax_variants
from code_list_variants import code_list_variants
from croatian_variants import croatian_variants
from harness import running_under_emulator, sanitized_build
from parser_support import CII_SAMPLES_DIR, HR_SAMPLES_DIR, SAMPLES_DIR
from syntax_rule_variants import syntax_rule_variants

sys.path.insert(0, os.path.join(reference.REPO_ROOT, "bench"))
from generate_invoices import generate_faulty  # noqa: E402

GENERATED = 240
SEED = 16931


def _documents(folder, label):
    """The XML files of a folder, named `label/name`."""
    documents = {}
    for name in sorted(os.listdir(folder)):
        if name.lower().endswith(".xml"):
            with open(os.path.join(folder, name), "rb") as f:
                documents[f"{label}/{name}"] = f.read()
    return documents


def _samples():
    documents = {}
    for folder in (SAMPLES_DIR, HR_SAMPLES_DIR, CII_SAMPLES_DIR):
        if os.path.isdir(folder):
            documents.update(_documents(folder, os.path.basename(folder)))
    return documents


def _official_test_files():
    """The whole invoices the official test sets come with."""
    return _documents(os.path.join(reference.TEST_SETS_DIR, "testfiles"), "testfiles")


def _generated():
    with tempfile.TemporaryDirectory(prefix="checks-generated-") as folder:
        generate_faulty(folder, GENERATED, SEED)
        return _documents(folder, "generated")


@unittest.skipIf(reference.missing_reference(), reference.missing_reference())
@unittest.skipIf(running_under_emulator() or sanitized_build(),
                 "minutes of Saxon for what the test sets' table already runs there")
class ChecksAgainstTheArtefacts(ChecksBridgeCase):
    def test_samples_test_files_and_generated_invoices(self):
        self.skipUnlessBridgeChecks()
        # All documents in one comparison: each rule file is compiled once,
        # in one JVM, and the bridge takes them all in one folder run.
        documents = _samples()
        documents.update(_official_test_files())
        documents.update(_generated())
        documents.update(code_list_variants())
        documents.update(croatian_variants())
        documents.update(syntax_rule_variants(reference.ARTEFACTS[0].path))
        documents.update(cii_syntax_variants())
        not_built = {syntax: reference.read_rules_not_built(syntax) for syntax in ("ubl", "cii")}
        expected = reference.reference_findings(documents)
        tables = self.bridge_findings(documents)
        for name, document in documents.items():
            with self.subTest(name):
                self.assertIsNotNone(tables[name], "no checks.csv")
                findings, records = tables[name]
                not_built_here = not_built[reference.syntax_of(document)]
                listed = sorted({f.rule for f in findings
                                 if (f.rule_set, f.rule) in not_built_here})
                self.assertEqual(listed, [], "reported, yet listed as not built")
                self.assertEqual(reference.differences(
                    reference.without_rules(expected[name], not_built_here),
                    reference.without_rules(findings, not_built_here)), [])
                self.assertInRecordOrder(records, reference.Places(document))

    def assertInRecordOrder(self, records, places):
        """Errors before warnings, each level in document order of its places."""
        levels = [reference.ERROR, reference.WARNING]
        keys = [(levels.index(record[1]), places.order_of(record[3])) for record in records]
        self.assertEqual(keys, sorted(keys), records)


if __name__ == "__main__":
    unittest.main()
