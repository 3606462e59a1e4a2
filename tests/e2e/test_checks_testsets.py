"""The official test sets of the EN 16931 rules as a table: each case's
invoice through the bridge's checks (every id its case lists as an error
fires as greška, every warning as upozorenje, every success not at all), and
the same cases through the official artefacts themselves, which shows which
cases the artefacts do not pass (those the bridge cannot be held to)."""

import os
import unittest

import checks_reference as reference
from checks_bridge import ChecksBridgeCase
from harness import running_under_emulator, sanitized_build


def _cases():
    cases = reference.test_set_cases()
    return [case for test_set in cases.values() for case in test_set]


def _label(case):
    return f"{case.test_set}/{case.file} case {case.number}"


@unittest.skipIf(reference.missing_reference(), reference.missing_reference())
@unittest.skipIf(running_under_emulator() or sanitized_build(),
                 "the artefacts' verdict does not depend on how the bridge is built")
class ArtefactsOnTheTestSets(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cases = _cases()
        cls.findings = reference.reference_findings(
            {reference.case_key(case): case.document for case in cls.cases})
        cls.known = reference.read_cases_the_artefacts_fail()

    def test_every_case_as_the_artefacts_judge_it(self):
        for case in self.cases:
            key = reference.case_key(case)
            with self.subTest(_label(case)):
                problems = reference.case_problems(case, self.findings[key])
                if key in self.known:
                    # Listed as failing: it must still fail, or the list is stale.
                    self.assertTrue(problems, f"{key} passes now; take it off the list")
                else:
                    self.assertEqual(problems, [])


@unittest.skipIf(not os.path.isdir(reference.TEST_SETS_DIR),
                 "the official test sets (../shared/validation) are missing")
@unittest.skipIf(running_under_emulator(),
                 "a thousand short runs under wine; the checks have no platform code")
class BridgeOnTheTestSets(ChecksBridgeCase):
    def test_every_case(self):
        self.skipUnlessBridgeChecks()
        not_built = {syntax: reference.read_rules_not_built(syntax) for syntax in ("ubl", "cii")}
        known = reference.read_cases_the_artefacts_fail()
        cases = _cases()
        tables = self.bridge_findings({reference.case_key(c): c.document for c in cases})
        for case in cases:
            key = reference.case_key(case)
            with self.subTest(_label(case)):
                table = tables[key]
                self.assertIsNotNone(table, "no checks.csv")
                findings, _ = table
                not_built_here = not_built[reference.syntax_of(case.document)]
                listed = sorted({f.rule for f in findings
                                 if (f.rule_set, f.rule) in not_built_here})
                self.assertEqual(listed, [], "reported, yet listed as not built")
                if key in known:
                    self.skipTest(f"the artefacts do not pass it either: {known[key]}")
                self.assertEqual(reference.case_problems(case, findings, not_built_here), [])


if __name__ == "__main__":
    unittest.main()
