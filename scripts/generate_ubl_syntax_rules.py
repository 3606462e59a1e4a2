#!/usr/bin/env python3
"""Generates the table of the UBL syntax rules that look at the whole
invoice: the "should not include" lists and the "at most n" counts that the
official artefacts check once per document, at the invoice element.

    scripts/generate_ubl_syntax_rules.py [VALIDATION_FOLDER]

VALIDATION_FOLDER holds en16931/ as published (by default
../shared/validation beside the repository). The script reads the compiled
UBL rule file (the tests exactly as the validators run them, in their order)
and writes src/api/parser/checks/ubl_syntax_table_generated.{h,cpp}.

Each test at the invoice is one of:
  not(PATH)                   the path must lead nowhere
  not(PATH) or ../cn:CreditNote   the same, on an invoice only
  count(PATH) <= N            the path must lead to at most N places
where PATH is child steps (cac:, cbc:, ext:), optionally starting with // (at
any depth), optionally starting with (cac:InvoiceLine|cac:CreditNoteLine),
optionally ending with /@attribute. Anything else must be one of the tests
written by hand (HAND_WRITTEN, compared character for character), so that a
new release that changes a test stops the script instead of being read
wrongly.
"""

import html
import pathlib
import re
import shutil
import subprocess
import sys
import textwrap

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUTPUT = ROOT / "src" / "api" / "parser" / "checks"
XSLT = "en16931/ubl/xslt/EN16931-UBL-validation.xslt"
RELEASE = "EN 16931 validation artefacts 1.3.16"

# The tests at the invoice that src/api/parser/checks/ubl_syntax_rules.cpp
# evaluates by hand, as the artefact words them.
HAND_WRITTEN = {
    "UBL-CR-002": "not(cbc:UBLVersionID) or cbc:UBLVersionID = '2.1'",
    "UBL-CR-665": "not(//cac:AdditionalDocumentReference[cbc:DocumentTypeCode != '130' or "
                  "not(cbc:DocumentTypeCode)]/cbc:ID/@schemeID)",
    "UBL-CR-666": "not(//cac:AdditionalDocumentReference[cbc:DocumentTypeCode = '130']"
                  "/cac:Attachment)",
    "UBL-CR-673": "not(//cac:AdditionalDocumentReference[cbc:DocumentTypeCode = '130']"
                  "/cbc:DocumentDescription)",
    "UBL-DT-18": "count(//@name) - count(//cbc:PaymentMeansCode/@name) <= 0",
    "UBL-SR-04": "(count(cac:AdditionalDocumentReference[cbc:DocumentTypeCode='130']/cbc:ID) <= 1)",
    "UBL-SR-12": "(count(cac:AccountingSupplierParty/cac:Party/cac:PartyTaxScheme"
                 "[cac:TaxScheme/upper-case(cbc:ID)='VAT']/cbc:CompanyID) <= 1)",
    "UBL-SR-13": "(count(cac:AccountingSupplierParty/cac:Party/cac:PartyTaxScheme"
                 "[cac:TaxScheme/upper-case(cbc:ID)!='VAT']/cbc:CompanyID) <= 1)",
    "UBL-SR-18": "(count(cac:AccountingCustomerParty/cac:Party/cac:PartyTaxScheme"
                 "[cac:TaxScheme/upper-case(cbc:ID)='VAT']/cbc:CompanyID) <= 1)",
    "UBL-SR-29": "(count(//cac:PartyIdentification/cbc:ID[upper-case(@schemeID) = 'SEPA']) <= 1)",
    "UBL-SR-44": "count(//cbc:PaymentID[not(preceding::cbc:PaymentID/. = .)]) <= 1",
    "UBL-SR-47": "count(//cbc:PaymentMeansCode[not(preceding::cbc:PaymentMeansCode/. = .)]) <= 1",
}

# Names the hand-written rules look for in the same walk.
HAND_NAMES = [("cbc", "UBLVersionID"), ("cac", "AdditionalDocumentReference"),
              ("cbc", "DocumentTypeCode"),
              ("cbc", "ID"), ("cac", "Attachment"), ("cbc", "DocumentDescription"),
              ("cbc", "PaymentMeansCode"), ("cbc", "PaymentID"), ("cac", "PartyIdentification")]

SPACES = ("cac", "cbc", "ext")
STEP = r"(?:cac|cbc|ext):[A-Za-z][A-Za-z0-9]*"
PATH = re.compile(rf"(//)?(\(cac:InvoiceLine\|cac:CreditNoteLine\)/)?({STEP}(?:/{STEP})*)?"
                  r"(?:/?@([A-Za-z]+))?")
NOT = re.compile(r"\(?not\((.*)\)\)?")
NOT_ON_INVOICE = re.compile(r"not\((.*)\) or \.\./cn:CreditNote")
COUNT = re.compile(r"\(?count\((.*)\) <= ?(\d+)\)?")


def invoice_asserts(text):
    """(id, level, test) of each assert at the invoice in the syntax
    pattern's mode, in the artefact's order."""
    start = text.index("UBL-CR-001")
    start = text.rindex("<xsl:template match=", 0, start)
    if not text.startswith('<xsl:template match="/ubl:Invoice | /cn:CreditNote"', start):
        sys.exit("the invoice's syntax rules are not where they were")
    end = text.index("</xsl:template>", start)
    body = text[start:end]
    found = re.findall(r'<svrl:failed-assert test="([^"]*)">\s*'
                       r'<xsl:attribute name="id">([^<]*)</xsl:attribute>\s*'
                       r'<xsl:attribute name="flag">([^<]*)</xsl:attribute>', body)
    return [(rule, flag, html.unescape(test).strip()) for test, rule, flag in found]


def note_subjects(text):
    """The string BR-CL-08 looks a note's subject code up in: it is searched
    for the code as a substring, so it is kept exactly as written."""
    start = text.index('<xsl:attribute name="id">BR-CL-08</xsl:attribute>')
    test = text[text.rindex('<svrl:failed-assert test="', 0, start):start]
    match = re.search(r"contains\((' [A-Z0-9 ]+ '),"
                      r"substring-before\(substring-after\(\.,'#'\),'#'\) \)", html.unescape(test))
    if not match or test.count("contains(' ") != 1:
        sys.exit("BR-CL-08's test is not the one this script knows")
    return match.group(1)[1:-1]


def parse_path(path):
    """(anywhere, steps, attribute), the line union expanded into two step
    lists; None when the path is not of the plain kind."""
    match = PATH.fullmatch(path)
    if not match:
        return None
    anywhere, lines, steps, attribute = match.groups()
    steps = [tuple(step.split(":")) for step in steps.split("/")] if steps else []
    if anywhere and lines:
        return None
    if not steps and not (anywhere and attribute):
        return None
    if lines:
        return [(False, [("cac", line)] + steps, attribute)
                for line in ("InvoiceLine", "CreditNoteLine")]
    return [(bool(anywhere), steps, attribute)]


def classify(rule, flag, test):
    """The rule as (kind, most, invoice only, paths) or 'hand'."""
    if rule in HAND_WRITTEN:
        if HAND_WRITTEN[rule] != test:
            sys.exit(f"{rule}: the test changed: {test!r}")
        return "hand"
    for pattern, kind in ((NOT_ON_INVOICE, "invoice"), (NOT, "not")):
        match = pattern.fullmatch(test)
        if match:
            paths = parse_path(match.group(1))
            if paths is not None:
                return ("absent", 0, kind == "invoice", paths)
    match = COUNT.fullmatch(test)
    if match:
        paths = parse_path(match.group(1))
        if paths is not None and len(paths) == 1 and not paths[0][0]:
            return ("count", int(match.group(2)), False, paths)
    sys.exit(f"{rule}: a test this script does not understand: {test!r}")


def build(asserts):
    names = sorted({name for space, name in HAND_NAMES}
                   | {step[1] for _, _, _, c in asserts if c != "hand"
                      for _, steps, _ in c[3] for step in steps}
                   | {"InvoiceLine", "CreditNoteLine"})
    attributes = sorted({a for _, _, _, c in asserts if c != "hand"
                         for _, _, a in c[3] if a})
    # Trie nodes: 0 is the invoice, 1 is "any element" (the start of a path
    # at any depth); each other node is a step from its parent.
    nodes = [(None, None), (None, None)]
    index = {}

    def node_of(start, steps):
        current = start
        for space, name in steps:
            key = (current, space, name)
            if key not in index:
                index[key] = len(nodes)
                nodes.append((current, (space, name)))
            current = index[key]
        return current

    rules = []
    for order, (rule, flag, test, c) in enumerate(asserts):
        level = "error" if flag == "fatal" else "warning"
        if c == "hand":
            rules.append((rule, level, order, "hand", 0, False, None, None, test))
            continue
        kind, most, invoice_only, paths = c
        for anywhere, steps, attribute in paths:
            node = node_of(1 if anywhere else 0, steps)
            rules.append((rule, level, order, kind, most, invoice_only, node, attribute, test))
    return names, attributes, nodes, rules


def _under(nodes, i):
    while nodes[i][0] not in (0, 1):
        i = nodes[i][0]
    return nodes[i][0]


def cpp_name(space, name):
    return f"{space}_{name}"


def write(folder):
    text = (folder / XSLT).read_text(encoding="utf-8")
    asserts = [(r, f, t, classify(r, f, t)) for r, f, t in invoice_asserts(text)]
    names, attributes, nodes, rules = build(asserts)
    banner = ("// Generated by scripts/generate_ubl_syntax_rules.py from the official artefacts:\n"
              f"// {RELEASE}.\n"
              "// Do not edit by hand: take a new release by running the script again.\n")
    hand = [r for r in rules if r[3] == "hand"]
    header = [banner, textwrap.dedent("""\
        #pragma once

        #include <cstddef>
        #include <cstdint>
        #include <string_view>

        #include "api/parser/checks/rule.h"

        namespace accbridge::parser::checks::ubl_syntax {

        // The local names the table's paths step through, sorted.
        enum class Local : std::uint16_t {
        """)]
    header += [f"  {name},\n" for name in names]
    header.append("  count\n};\nextern const std::string_view kLocalNames[];\n\n"
                  "// The attribute names the table's paths end in, sorted.\n"
                  "enum class AttributeName : std::uint16_t {\n")
    header += [f"  {name},\n" for name in attributes]
    header.append(textwrap.dedent("""\
          count
        };
        extern const std::string_view kAttributeNames[];

        enum class Prefix : std::uint8_t { cac, cbc, ext };

        // A step of a path: node 0 is the invoice, node 1 any element of the
        // document (where paths at any depth start); each other node is the
        // child of that name of its parent. The steps of one parent follow
        // each other, ordered by prefix and name.
        struct Step {
          std::uint16_t parent;
          Prefix prefix;
          Local name;
        };
        extern const Step kSteps[];
        """))
    header.append(f"constexpr std::size_t kStepCount = {len(nodes)};\n")
    deepest = max(_depth(nodes, i) for i in range(2, len(nodes)) if _under(nodes, i) == 1)
    header.append("// The most steps of a path at any depth: an element is at most that many\n"
                  "// steps into such paths at once.\n"
                  f"constexpr std::size_t kDeepestAnywhere = {deepest};\n\n")
    header.append(textwrap.dedent("""\
        enum class Kind : std::uint8_t {
          absent,  // the path must lead nowhere
          count,   // the path must lead to at most `most` places
          hand,    // evaluated by hand
        };

        // The rules at the invoice, in the artefact's order (`order`); a rule
        // whose path starts with the invoice line or credit note line is there
        // twice, once for each.
        struct TableRule {
          const char* id;
          Level level;
          std::uint16_t order;
          Kind kind;
          std::uint8_t most;
          bool invoiceOnly;  // a credit note keeps it whatever it holds
          std::uint16_t step;
          // The attribute the path ends in, or AttributeName::count for none.
          AttributeName attribute;
          const char* path;  // as the artefact writes it, for the description
        };
        """))
    header.append(f"constexpr std::size_t kRuleCount = {len(rules)};\n"
                  "extern const TableRule kRules[];\n\n"
                  "// The rules written by hand, by their place in kRules.\n"
                  "enum class Hand : std::uint16_t {\n")
    for rule in hand:
        header.append(f"  {rule[0].replace('-', '_')} = {rules.index(rule)},\n")
    header.append("};\n\n"
                  "// The subject codes of a note (BR-CL-08), as the one string the rule\n"
                  "// searches the code in.\n"
                  "extern const std::string_view kNoteSubjects;\n\n"
                  "}  // namespace accbridge::parser::checks::ubl_syntax\n")

    source = [banner, '#include "api/parser/checks/ubl_syntax_table_generated.h"\n\n'
              "namespace accbridge::parser::checks::ubl_syntax {\n\n"
              "const std::string_view kLocalNames[] = {\n"]
    source += [f'    "{name}",\n' for name in names]
    source.append("};\n\nconst std::string_view kAttributeNames[] = {\n")
    source += [f'    "{name}",\n' for name in attributes]
    source.append("};\n\n")
    # Number the nodes depth by depth, so that a parent is numbered before its
    # children and each parent's children follow each other.
    renumber = {0: 0, 1: 1}
    order = []
    depth = 1
    while len(renumber) < len(nodes):
        level = [i for i in range(2, len(nodes)) if _depth(nodes, i) == depth]
        level.sort(key=lambda i: (renumber[nodes[i][0]], SPACES.index(nodes[i][1][0]),
                                  nodes[i][1][1]))
        for i in level:
            renumber[i] = len(renumber)
        order += level
        depth += 1
    source.append("const Step kSteps[] = {\n    {0, Prefix::cac, Local::count},\n"
                  "    {1, Prefix::cac, Local::count},\n")
    for i in order:
        parent, (space, name) = nodes[i]
        source.append(f"    {{{renumber[parent]}, Prefix::{space}, Local::{name}}},\n")
    source.append("};\n\nconst TableRule kRules[] = {\n")
    for rule, level, position, kind, most, invoice_only, node, attribute, test in rules:
        step = renumber[node] if node is not None else 0
        attribute = f"AttributeName::{attribute}" if attribute else "AttributeName::count"
        path = test
        match = NOT_ON_INVOICE.fullmatch(test) or NOT.fullmatch(test) or COUNT.fullmatch(test)
        if kind != "hand" and match:
            path = match.group(1)
        path = path.replace("\\", "\\\\").replace('"', '\\"')
        source.append(f'    {{"{rule}", Level::{level}, {position}, Kind::{kind}, {most}, '
                      f'{"true" if invoice_only else "false"}, {step}, {attribute},\n'
                      f'     "{path}"}},\n')
    source.append("};\n\nconst std::string_view kNoteSubjects =\n")
    subjects = note_subjects(text)
    for piece in textwrap.wrap(subjects, 88, drop_whitespace=False):
        source.append(f'    "{piece}"\n')
    source.append(";\n\n}  // namespace accbridge::parser::checks::ubl_syntax\n")
    files = [OUTPUT / "ubl_syntax_table_generated.h", OUTPUT / "ubl_syntax_table_generated.cpp"]
    files[0].write_text("".join(header), encoding="utf-8")
    files[1].write_text("".join(source), encoding="utf-8")
    if shutil.which("clang-format"):
        subprocess.run(["clang-format", "-i"] + [str(f) for f in files], check=True)
    print(f"{len(asserts)} rules at the invoice ({len(hand)} by hand), {len(rules)} table rows, "
          f"{len(nodes)} steps, {len(names)} names, {len(attributes)} attributes")


def _depth(nodes, i):
    depth = 0
    while i not in (0, 1):
        i = nodes[i][0]
        depth += 1
    return depth


if __name__ == "__main__":
    write(pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT.parent / "shared" / "validation")
