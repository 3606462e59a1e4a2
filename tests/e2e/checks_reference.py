"""The reference the bridge's invoice checks are measured against: the
official validation artefacts (Schematron compiled to XSLT 2.0) run with
Saxon, their SVRL reports read back as findings, the official test sets read
as cases, and the bridge's checks.csv read as the same findings.

A finding is (rule set, rule id, level, place). Places are compared in the
form the bridge writes them (the document's own prefixes, a position only
where siblings share the element's expanded name): the artefact's location
(an XPath of `*:name[namespace-uri()='...'][n]` steps) is first made a
sequence of (namespace, local name, position) steps, then looked up among the
document's elements, which gives the bridge's spelling. Comparing spellings
rather than local names alone also checks the prefixes and the positions the
bridge chose."""

import collections
import csv
import io
import os
import re
import shutil
import subprocess
import tempfile
import xml.dom
import xml.dom.minidom
import xml.etree.ElementTree as ET

REPO_ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
VALIDATION_DIR = os.path.normpath(os.path.join(REPO_ROOT, "..", "shared", "validation"))
EN16931_DIR = os.path.join(VALIDATION_DIR, "en16931")
TEST_SETS_DIR = os.path.join(EN16931_DIR, "test")
DATA_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "checks")
RULES_NOT_BUILT = os.path.join(DATA_DIR, "rules_not_built.txt")
CASES_THE_ARTEFACTS_FAIL = os.path.join(DATA_DIR, "cases_the_artefacts_fail.txt")

SAXON_JAR = "/usr/share/java/Saxon-HE.jar"

EN16931 = "EN 16931"
HR_CIUS = "HR CIUS 2025"
ERROR = "greška"
WARNING = "upozorenje"
LEVELS = {"fatal": ERROR, "warning": WARNING}

UBL_INVOICE = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"
UBL_CREDIT_NOTE = "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2"
CII = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
CAC = "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
CBC = "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2"
HR_CUSTOMIZATION = "urn:mfin.gov.hr:cius-2025"


class Artefact(collections.namedtuple("Artefact", "rule_set syntax path")):
    """One compiled rule file: the rule set it belongs to, the syntax it
    reads ('ubl' or 'cii') and its path."""


ARTEFACTS = (
    Artefact(EN16931, "ubl",
             os.path.join(EN16931_DIR, "ubl", "xslt", "EN16931-UBL-validation.xslt")),
    Artefact(EN16931, "cii",
             os.path.join(EN16931_DIR, "cii", "xslt", "EN16931-CII-validation.xslt")),
    Artefact(HR_CIUS, "ubl",
             os.path.join(VALIDATION_DIR, "hr-cius", "HR-CIUS-EXT-EN16931-UBL.xslt")),
)

Finding = collections.namedtuple("Finding", "rule_set rule level place")

SVRL = "http://purl.oclc.org/dsdl/svrl"
XSL = "http://www.w3.org/1999/XSL/Transform"


def missing_reference():
    """Why the reference cannot run here, or None when it can."""
    if not os.path.isdir(VALIDATION_DIR):
        return "the validation artefacts (../shared/validation) are missing"
    if shutil.which("java") is None:
        return "no java (scripts/install-deps.sh installs default-jre-headless)"
    if not os.path.isfile(SAXON_JAR):
        return "no Saxon-HE (scripts/install-deps.sh installs libsaxonhe-java)"
    return None


# The rules of an artefact -------------------------------------------------

Rule = collections.namedtuple("Rule", "rule_set rule flag test message")


def artefact_rules(artefact):
    """Every assert of a compiled artefact, in its order: the id and flag its
    failed-assert reports, and the test it makes. An id may appear on more
    than one assert (the artefact's own choice; see odd_rules)."""
    root = ET.parse(artefact.path).getroot()
    rules = []
    for failed in root.iter(f"{{{SVRL}}}failed-assert"):
        given = {a.get("name"): (a.text or "").strip()
                 for a in failed.findall(f"{{{XSL}}}attribute")}
        text = failed.find(f"{{{SVRL}}}text")
        message = "".join(text.itertext()).strip() if text is not None else ""
        rules.append(Rule(artefact.rule_set, given.get("id", ""), given.get("flag", ""),
                          failed.get("test", ""), message))
    return rules


def all_rules():
    """The rules of every artefact, each (rule set, id) once, with its flag;
    an id whose asserts disagree on the flag keeps the first."""
    seen = {}
    for artefact in ARTEFACTS:
        for rule in artefact_rules(artefact):
            seen.setdefault((rule.rule_set, rule.rule), rule.flag)
    return seen


def odd_rules():
    """What is unusual in the artefacts, as lines of text: an id on more than
    one assert, an assert without id, a flag that is neither fatal nor
    warning, a message that names another id, an id whose flag differs
    between the syntaxes, a successful-report (the bridge reports failed
    asserts only)."""
    notes = []
    flags = collections.defaultdict(set)
    for artefact in ARTEFACTS:
        name = os.path.basename(artefact.path)
        rules = artefact_rules(artefact)
        counts = collections.Counter(rule.rule for rule in rules)
        for rule_id, count in counts.items():
            if count > 1:
                notes.append(f"{name}: {rule_id} is the id of {count} asserts")
        for rule in rules:
            if not rule.rule:
                notes.append(f"{name}: an assert without id: {rule.test}")
            if rule.flag not in LEVELS:
                notes.append(f"{name}: {rule.rule} has the flag '{rule.flag}'")
            named = re.match(r"\[([^\]]+)\]", rule.message)
            if named and named.group(1) != rule.rule:
                notes.append(f"{name}: {rule.rule}'s message names {named.group(1)}")
            flags[(artefact.rule_set, rule.rule)].add((artefact.syntax, rule.flag))
        root = ET.parse(artefact.path).getroot()
        reports = len(list(root.iter(f"{{{SVRL}}}successful-report")))
        if reports:
            notes.append(f"{name}: {reports} successful-report elements")
    for (rule_set, rule), given in sorted(flags.items()):
        if len({flag for _, flag in given}) > 1:
            notes.append(f"{rule_set} {rule} has the flags "
                         + ", ".join(f"{flag} ({syntax})" for syntax, flag in sorted(given)))
    return notes


def rules_not_built_text():
    """rules_not_built.txt as first made: every rule of every artefact, for
    the syntax the artefact reads (a model rule is built for UBL and CII one
    at a time)."""
    rules = {(a.rule_set, rule.rule, a.syntax) for a in ARTEFACTS for rule in artefact_rules(a)}
    return "".join(f"{rule_set}\t{rule}\t{syntax}\n" for rule_set, rule, syntax in sorted(rules))


def read_rules_not_built(syntax, path=RULES_NOT_BUILT):
    """The (rule set, id) pairs the bridge does not build yet for documents
    of `syntax` ('ubl' or 'cii')."""
    pairs = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                rule_set, rule, written_for = line.split("\t")
                if written_for == syntax:
                    pairs.add((rule_set, rule))
    return pairs


# Which rules apply to a document -------------------------------------------

def syntax_of(document):
    """'ubl' for a UBL invoice or credit note, 'cii' for a cross-industry
    invoice, None for anything else (no checks at all)."""
    try:
        root = ET.fromstring(document)
    except ET.ParseError:
        return None
    if root.tag in (f"{{{UBL_INVOICE}}}Invoice", f"{{{UBL_CREDIT_NOTE}}}CreditNote"):
        return "ubl"
    if root.tag == f"{{{CII}}}CrossIndustryInvoice":
        return "cii"
    return None


def croatian_rules_apply(document):
    """A UBL document whose customization names the Croatian CIUS, or whose
    seller's postal address is in HR, keeps the Croatian rules too."""
    root = ET.fromstring(document)
    for customization in root.findall(f"{{{CBC}}}CustomizationID"):
        if HR_CUSTOMIZATION in (customization.text or ""):
            return True
    country = (f"{{{CAC}}}AccountingSupplierParty/{{{CAC}}}Party/{{{CAC}}}PostalAddress/"
               f"{{{CAC}}}Country/{{{CBC}}}IdentificationCode")
    return any((code.text or "") == "HR" for code in root.findall(country))


def artefacts_for(document):
    syntax = syntax_of(document)
    if syntax is None:
        return []
    chosen = [a for a in ARTEFACTS if a.rule_set == EN16931 and a.syntax == syntax]
    if syntax == "ubl" and croatian_rules_apply(document):
        chosen += [a for a in ARTEFACTS if a.rule_set == HR_CIUS]
    return chosen


# Places -------------------------------------------------------------------

_STEP = re.compile(r"\*:([^\[/]+)\[namespace-uri\(\)='([^']*)'\]\[(\d+)\]")
_ATTRIBUTE = re.compile(r"@\*\[local-name\(\)='([^']*)' and namespace-uri\(\)='([^']*)'\]")


def location_steps(location):
    """An SVRL location as ((namespace, local name, position), ...): a step is
    `*:name[namespace-uri()='...'][n]`, or `name[n]` for an element in no
    namespace. An attribute step is ('@' + namespace, local name, 1); a step
    without a position has position 1."""
    steps = []
    for part in location.split("/")[1:]:
        match = _STEP.fullmatch(part)
        if match:
            steps.append((match.group(2), match.group(1), int(match.group(3))))
            continue
        match = _ATTRIBUTE.fullmatch(part)
        if match:
            steps.append(("@" + match.group(2), match.group(1), 1))
            continue
        if part.startswith("@"):
            steps.append(("@", part[1:], 1))
            continue
        match = re.fullmatch(r"([^\[]+)(?:\[(\d+)\])?", part)
        if not match:
            raise ValueError(f"unreadable location step {part!r} in {location!r}")
        # An element in no namespace is written by its name alone.
        steps.append(("", match.group(1), int(match.group(2) or 1)))
    return tuple(steps)


class Places:
    """Every element and attribute of one document: its steps as the SVRL
    location gives them and its place as the bridge writes it."""

    def __init__(self, document):
        self.by_steps = {}
        self.order = {}
        dom = xml.dom.minidom.parseString(document)
        self._walk(dom.documentElement, (), "", 1, True)

    def _walk(self, element, steps, place, position, alone):
        name = element.tagName
        steps = steps + ((element.namespaceURI or "", element.localName, position),)
        place = place + "/" + name + ("" if alone else f"[{position}]")
        self._add(steps, place)
        for i in range(element.attributes.length):
            attribute = element.attributes.item(i)
            if attribute.name == "xmlns" or attribute.prefix == "xmlns":
                continue
            space = attribute.namespaceURI or ""
            self._add(steps + (("@" + space, attribute.localName, 1),),
                      place + "/@" + attribute.name)
        children = [c for c in element.childNodes if c.nodeType == xml.dom.Node.ELEMENT_NODE]
        names = collections.Counter((c.namespaceURI, c.localName) for c in children)
        seen = collections.Counter()
        for child in children:
            key = (child.namespaceURI, child.localName)
            seen[key] += 1
            self._walk(child, steps, place, seen[key], names[key] == 1)

    def _add(self, steps, place):
        self.by_steps[steps] = place
        self.order.setdefault(place, len(self.order))

    def place_of(self, location):
        """The bridge's spelling of an SVRL location; the location itself,
        marked, when the document has no such node (which would be a fault
        of this harness)."""
        steps = location_steps(location)
        return self.by_steps.get(steps, "?" + location)

    def order_of(self, place):
        """The place's rank in document order (an element before its
        attributes and its children); -1 for a place not in the document."""
        return self.order.get(place, -1)


# SVRL ----------------------------------------------------------------------

def read_svrl(svrl, rule_set, places):
    """The findings of one SVRL report: one per failed-assert."""
    root = ET.fromstring(svrl)
    findings = collections.Counter()
    for failed in root.iter(f"{{{SVRL}}}failed-assert"):
        flag = failed.get("flag")
        if flag not in LEVELS:
            raise ValueError(f"failed-assert {failed.get('id')} with the flag {flag!r}")
        findings[Finding(rule_set, failed.get("id"), LEVELS[flag],
                         places.place_of(failed.get("location")))] += 1
    return findings


def run_saxon(xslt, folder_in, folder_out):
    """One JVM applies `xslt` to every file of folder_in, each report going
    to the file of the same name in folder_out."""
    os.makedirs(folder_out, exist_ok=True)
    command = ["java", "-cp", SAXON_JAR, "net.sf.saxon.Transform", f"-s:{folder_in}",
               f"-xsl:{xslt}", f"-o:{folder_out}"]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=1800)
    if done.returncode != 0:
        raise RuntimeError("Saxon failed: " + done.stderr.decode("utf-8", "replace")[-2000:])


def reference_findings(documents):
    """The artefacts' verdict on each document: {name: Counter of Finding}.
    `documents` maps names to bytes. Each artefact runs once over every
    document it applies to, in one JVM."""
    findings = {name: collections.Counter() for name in documents}
    with tempfile.TemporaryDirectory(prefix="checks-reference-") as work:
        keys = {}
        for artefact in ARTEFACTS:
            folder_in = os.path.join(work, f"in-{len(keys)}")
            os.makedirs(folder_in)
            staged = {}
            for name, document in documents.items():
                if artefact in artefacts_for(document):
                    # Saxon names each report after its input (and lowers an
                    # upper-case extension): plain staged names avoid surprises.
                    staged_name = f"d{len(staged):05d}.xml"
                    staged[staged_name] = name
                    with open(os.path.join(folder_in, staged_name), "wb") as f:
                        f.write(document)
            keys[artefact] = staged
            if not staged:
                continue
            folder_out = os.path.join(work, f"out-{len(keys)}")
            run_saxon(artefact.path, folder_in, folder_out)
            for staged_name, name in staged.items():
                with open(os.path.join(folder_out, staged_name), "rb") as f:
                    svrl = f.read()
                findings[name] += read_svrl(svrl, artefact.rule_set, Places(documents[name]))
    return findings


# The bridge's checks.csv ---------------------------------------------------

CHECKS_LABELS = ["Oznaka pravila", "Razina", "Skup pravila", "Mjesto", "Opis"]


def read_checks_csv(data):
    """checks.csv as findings (Counter) and the records in their order.
    Raises ValueError when the table is not the one agreed on."""
    text = data.decode("utf-8")
    records = list(csv.reader(io.StringIO(text, newline=""), delimiter=";", strict=True))
    if not records or records[0] != CHECKS_LABELS:
        raise ValueError(f"checks.csv does not start with its labels: {records[:1]}")
    findings = collections.Counter()
    for record in records[1:]:
        if len(record) != len(CHECKS_LABELS):
            raise ValueError(f"checks.csv record of {len(record)} fields: {record}")
        rule, level, rule_set, place, _ = record
        if level not in (ERROR, WARNING) or rule_set not in (EN16931, HR_CIUS):
            raise ValueError(f"checks.csv record of an unknown level or rule set: {record}")
        findings[Finding(rule_set, rule, level, place)] += 1
    return findings, records[1:]


def without_rules(findings, rules):
    """The findings whose (rule set, id) is not among `rules`."""
    return collections.Counter({f: n for f, n in findings.items()
                                if (f.rule_set, f.rule) not in rules})


def differences(expected, actual):
    """Where two Counters of findings disagree, one line each, sorted: the
    rule set, id, level, place and how often each side reports it."""
    return sorted(f"{f.rule_set} {f.rule} {f.level} at {f.place}: artefact {expected[f]}, "
                  f"bridge {actual[f]}"
                  for f in set(expected) | set(actual) if expected[f] != actual[f])


# The official test sets ----------------------------------------------------

VEFA = "http://difi.no/xsd/vefa/validator/1.0"

TestCase = collections.namedtuple(
    "TestCase", "test_set file number errors warnings successes document")

TEST_SETS = (("Invoice-unit-UBL", "ubl"), ("CreditNote-unit-UBL", "ubl"), ("cii", "cii"))


def _in_scope_namespaces(element):
    """The namespace declarations in force on `element`, nearest first."""
    declared = {}
    node = element
    while node is not None and node.nodeType == xml.dom.Node.ELEMENT_NODE:
        for i in range(node.attributes.length):
            attribute = node.attributes.item(i)
            if attribute.name == "xmlns" or attribute.prefix == "xmlns":
                declared.setdefault(attribute.name, attribute.value)
        node = node.parentNode
    return declared


def _standalone(element):
    """An embedded invoice as a document of its own, carrying the namespace
    declarations it inherited from the test set."""
    for name, value in _in_scope_namespaces(element).items():
        if not element.hasAttribute(name):
            element.setAttribute(name, value)
    return b'<?xml version="1.0" encoding="UTF-8"?>\n' + element.toxml().encode("utf-8") + b"\n"


def read_test_set(path, test_set):
    """The cases of one test-set file, numbered from 1 in file order."""
    dom = xml.dom.minidom.parse(path)
    cases = []
    for test in dom.getElementsByTagNameNS(VEFA, "test"):
        ids = {"error": [], "warning": [], "success": []}
        document = None
        for child in test.childNodes:
            if child.nodeType != xml.dom.Node.ELEMENT_NODE:
                continue
            if child.namespaceURI == VEFA and child.localName == "assert":
                for item in child.childNodes:
                    if item.nodeType == xml.dom.Node.ELEMENT_NODE and item.localName in ids:
                        ids[item.localName].append("".join(
                            t.data for t in item.childNodes
                            if t.nodeType == xml.dom.Node.TEXT_NODE).strip())
            elif document is None:
                document = _standalone(child)
        cases.append(TestCase(test_set, os.path.basename(path), len(cases) + 1, ids["error"],
                              ids["warning"], ids["success"], document))
    return cases


def test_set_cases():
    """Every case of every official test set, {test set: [TestCase]}."""
    cases = {}
    for test_set, _ in TEST_SETS:
        folder = os.path.join(TEST_SETS_DIR, test_set)
        cases[test_set] = []
        for name in sorted(os.listdir(folder)):
            if name.endswith(".xml"):
                cases[test_set] += read_test_set(os.path.join(folder, name), test_set)
    return cases


def case_key(case):
    return f"{case.test_set}/{case.file}#{case.number}"


def case_problems(case, findings, ignored=frozenset()):
    """What is wrong with `findings` (Counter of Finding) against a case's
    expectations: each error id must fire at level greška, each warning at
    upozorenje, each success not at all. Ids in `ignored` are not looked at."""
    fired = {(f.rule, f.level) for f in findings}
    fired_ids = {f.rule for f in findings}
    ignored_ids = {rule for _, rule in ignored}
    problems = []
    for ids, level in ((case.errors, ERROR), (case.warnings, WARNING)):
        for rule in ids:
            if rule not in ignored_ids and (rule, level) not in fired:
                problems.append(f"{rule} does not fire as {level}")
    for rule in case.successes:
        if rule not in ignored_ids and rule in fired_ids:
            problems.append(f"{rule} fires")
    return problems


def read_cases_the_artefacts_fail(path=CASES_THE_ARTEFACTS_FAIL):
    """{case key: reason} for the official cases the artefacts themselves
    do not pass."""
    known = {}
    if not os.path.exists(path):
        return known
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                key, reason = line.split("\t", 1)
                known[key] = reason
    return known


def main(arguments):
    """`checks_reference.py rules-not-built` prints rules_not_built.txt as
    first made from the artefacts (every rule); `oddities` prints what is
    unusual in them."""
    if arguments == ["rules-not-built"]:
        print(rules_not_built_text(), end="")
    elif arguments == ["oddities"]:
        print("\n".join(odd_rules()))
    else:
        raise SystemExit("usage: checks_reference.py rules-not-built | oddities")


if __name__ == "__main__":
    import sys
    main(sys.argv[1:])
