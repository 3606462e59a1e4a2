#!/usr/bin/env python3
"""Generates the code lists the invoice checks look values up in, from the
official validation artefacts' code-list rules.

    scripts/generate_code_lists.py [VALIDATION_FOLDER]

VALIDATION_FOLDER holds en16931/ and hr-cius/ as published (by default
../shared/validation beside the repository). The script writes
src/api/parser/checks/code_lists_generated.{h,cpp}.

Each code-list rule tests a value against a list written as one string of
space-separated codes. Every such list gets a name here (LISTS below). A new
release that changes a list changes the generated file; one that adds a list,
or gives two rules that shared a list different contents, stops the script
until LISTS names it, so that no rule silently looks in the wrong list.
"""

import pathlib
import re
import shutil
import subprocess
import textwrap
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUTPUT = ROOT / "src" / "api" / "parser" / "checks"

SOURCES = [
    ("EN 16931 UBL", "en16931/ubl/schematron/codelist/EN16931-UBL-codes.sch"),
    ("EN 16931 CII", "en16931/cii/schematron/codelist/EN16931-CII-codes.sch"),
    ("HR CIUS", "hr-cius/HR-CIUS-EXT-EN16931-UBL-codes.sch"),
]

# The release each source comes from, written into the generated files.
RELEASES = "EN 16931 validation artefacts 1.3.16; Croatian CIUS 2025 rules 1.0.3"

# (source, rule id, n-th list of the rule) -> the list's name in the code,
# and what it is.
LISTS = {
    ("EN 16931 UBL", "BR-CL-01", 1): ("invoiceTypes", "UNTDID 1001, invoice types (UBL Invoice)"),
    ("EN 16931 UBL", "BR-CL-01", 2): ("creditNoteTypes", "UNTDID 1001, credit note types (UBL CreditNote)"),
    ("EN 16931 CII", "BR-CL-01", 1): ("documentTypes", "UNTDID 1001, invoice and credit note types (CII)"),
    ("EN 16931 UBL", "BR-CL-03", 1): ("currencies", "ISO 4217 alpha-3 currency codes"),
    ("EN 16931 UBL", "BR-CL-04", 1): ("currencies", None),
    ("EN 16931 UBL", "BR-CL-05", 1): ("currencies", None),
    ("EN 16931 CII", "BR-CL-03", 1): ("currencies", None),
    ("EN 16931 CII", "BR-CL-04", 1): ("currencies", None),
    ("EN 16931 CII", "BR-CL-05", 1): ("currencies", None),
    ("EN 16931 UBL", "BR-CL-06", 1): ("periodDescriptions", "UNTDID 2005 subset, VAT point date codes (UBL)"),
    ("EN 16931 CII", "BR-CL-06", 1): ("dueDateTypes", "UNTDID 2475 subset, VAT point date codes (CII)"),
    ("EN 16931 UBL", "BR-CL-07", 1): ("referenceQualifiers", "UNTDID 1153, reference code qualifiers"),
    ("EN 16931 CII", "BR-CL-07", 1): ("referenceQualifiers", None),
    ("EN 16931 CII", "BR-CL-08", 1): ("textSubjects", "UNTDID 4451, text subject qualifiers"),
    ("EN 16931 UBL", "BR-CL-10", 1): ("identifierSchemes", "ISO 6523 ICD, identifier schemes"),
    ("EN 16931 UBL", "BR-CL-10", 2): ("sepa", "SEPA, the one scheme allowed beside ISO 6523 for a creditor identifier"),
    ("EN 16931 UBL", "BR-CL-11", 1): ("identifierSchemes", None),
    ("EN 16931 UBL", "BR-CL-19", 1): ("allowanceReasons", "UNTDID 5189, allowance reason codes"),
    ("EN 16931 CII", "BR-CL-19", 1): ("allowanceReasons", None),
    ("EN 16931 UBL", "BR-CL-20", 1): ("chargeReasons", "UNTDID 7161, charge reason codes"),
    ("EN 16931 CII", "BR-CL-20", 1): ("chargeReasons", None),
    ("EN 16931 UBL", "BR-CL-21", 1): ("identifierSchemes", None),
    ("EN 16931 UBL", "BR-CL-26", 1): ("identifierSchemes", None),
    ("EN 16931 CII", "BR-CL-10", 1): ("identifierSchemes", None),
    ("EN 16931 CII", "BR-CL-11", 1): ("identifierSchemes", None),
    ("EN 16931 CII", "BR-CL-21", 1): ("identifierSchemes", None),
    ("EN 16931 CII", "BR-CL-26", 1): ("identifierSchemes", None),
    ("EN 16931 UBL", "BR-CL-13", 1): ("itemClassifications", "UNTDID 7143, item type identification codes"),
    ("EN 16931 CII", "BR-CL-13", 1): ("itemClassifications", None),
    ("EN 16931 UBL", "BR-CL-14", 1): ("countries", "ISO 3166-1 alpha-2 country codes (UBL)"),
    ("EN 16931 UBL", "BR-CL-15", 1): ("countries", None),
    # The CII release's country list is an older one: AN is still in it, SS
    # is not yet. Each syntax keeps its own, as the artefacts do.
    ("EN 16931 CII", "BR-CL-14", 1): ("ciiCountries", "ISO 3166-1 alpha-2 country codes (CII)"),
    ("EN 16931 CII", "BR-CL-15", 1): ("ciiCountries", None),
    ("EN 16931 UBL", "BR-CL-16", 1): ("paymentMeans", "UNTDID 4461, payment means codes"),
    ("EN 16931 CII", "BR-CL-16", 1): ("paymentMeans", None),
    ("EN 16931 UBL", "BR-CL-17", 1): ("vatCategories", "UNTDID 5305 subset, VAT category codes"),
    ("EN 16931 UBL", "BR-CL-18", 1): ("vatCategories", None),
    ("EN 16931 CII", "BR-CL-17", 1): ("vatCategories", None),
    ("EN 16931 CII", "BR-CL-18", 1): ("vatCategories", None),
    ("EN 16931 UBL", "BR-CL-22", 1): ("exemptionReasons", "VATEX, VAT exemption reason codes (compared upper-cased)"),
    ("EN 16931 CII", "BR-CL-22", 1): ("exemptionReasons", None),
    ("EN 16931 UBL", "BR-CL-23", 1): ("units", "UN/ECE Recommendations 20 and 21, units of measure"),
    ("EN 16931 CII", "BR-CL-23", 1): ("units", None),
    ("EN 16931 UBL", "BR-CL-25", 1): ("electronicAddressSchemes", "EAS, electronic address schemes"),
    ("EN 16931 CII", "BR-CL-25", 1): ("electronicAddressSchemes", None),
    ("HR CIUS", "HR-BR-CL-1", 1): ("hrTaxCategoryNames", "Croatian VAT category names (HR-TB-2)"),
    ("HR CIUS", "HR-BR-CL-2", 1): ("hrProductClassifications", "Croatian product classification (CPA) codes, list CG"),
}

ASSERT = re.compile(r"<assert\b([^>]*)>", re.S)
TEST = re.compile(r'\btest="([^"]*)"', re.S)
ID = re.compile(r'\bid="([^"]*)"')
# A list is the first argument of contains() when the second is the value
# wrapped in spaces: contains(' A B C ', concat(' ', normalize-space(.), ' ')).
LIST = re.compile(r"contains\(\s*'( [^']* )'\s*,\s*concat\(")


def read_lists(folder):
    found = {}  # name -> (codes, description, [(source, rule)])
    for source, relative in SOURCES:
        text = (folder / relative).read_text(encoding="utf-8")
        for match in ASSERT.finditer(text):
            attributes = match.group(1)
            rule = ID.search(attributes).group(1)
            for ordinal, codes in enumerate(LIST.findall(TEST.search(attributes).group(1)), 1):
                key = (source, rule, ordinal)
                if key not in LISTS:
                    sys.exit(f"{relative}: {rule} has a list no name is given to: add {key} to LISTS")
                name, description = LISTS[key]
                codes = tuple(sorted(set(codes.split())))
                if name in found:
                    if found[name][0] != codes:
                        sys.exit(f"{relative}: {rule}'s list differs from the other rules' {name}")
                    found[name][2].append(f"{source} {rule}")
                else:
                    found[name] = (codes, description, [f"{source} {rule}"])
    missing = {value[0] for value in LISTS.values()} - found.keys()
    if missing:
        sys.exit(f"lists named but not found in the artefacts: {sorted(missing)}")
    return found


def cpp_string(code):
    if not re.fullmatch(r"[\x21-\x7e]+", code) or '"' in code or "\\" in code:
        sys.exit(f"unexpected character in code {code!r}")
    return f'"{code}"'


def write(folder):
    lists = read_lists(folder)
    names = sorted(lists)
    banner = ("// Generated by scripts/generate_code_lists.py from the official artefacts:\n"
              f"// {RELEASES}.\n"
              "// Do not edit by hand: take a new release by running the script again.\n")
    header = [banner, "#pragma once\n\n#include <cstdint>\n#include <string_view>\n\n"
              "namespace accbridge::parser::checks {\n\n"
              "// The code lists of the invoice checks, each named after what it holds.\n"
              "enum class CodeList : std::uint8_t {\n"]
    for name in names:
        codes, description, users = lists[name]
        count = f"{len(codes)} code" + ("s" if len(codes) != 1 else "")
        comment = f"{description}; {count}; for {', '.join(users)}."
        header.extend(f"  // {line}\n" for line in textwrap.wrap(comment, 94, break_on_hyphens=False))
        header.append(f"  {name},\n")
    header.append("};\n\n"
                  f"constexpr int codeListCount = {len(names)};\n\n"
                  "// The list's codes, sorted byte-wise, each once.\n"
                  "struct CodeSpan {\n  const std::string_view* begin;\n  const std::string_view* end;\n};\n"
                  "CodeSpan codesOf(CodeList list);\n\n"
                  "}  // namespace accbridge::parser::checks\n")
    source = [banner, '#include "api/parser/checks/code_lists_generated.h"\n\n'
              "#include <iterator>\n\n"
              "namespace accbridge::parser::checks {\nnamespace {\n\n"]
    for name in names:
        codes = lists[name][0]
        source.append(f"constexpr std::string_view {name}Codes[] = {{\n")
        line = "   "
        for code in codes:
            item = f" {cpp_string(code)},"
            if len(line) + len(item) > 100:
                source.append(line + "\n")
                line = "   "
            line += item
        source.append(line + "\n};\n\n")
    source.append("}  // namespace\n\nCodeSpan codesOf(CodeList list) {\n  switch (list) {\n")
    for name in names:
        source.append(f"    case CodeList::{name}:\n"
                      f"      return {{std::begin({name}Codes), std::end({name}Codes)}};\n")
    source.append("  }\n  return {nullptr, nullptr};\n}\n\n}  // namespace accbridge::parser::checks\n")
    OUTPUT.mkdir(parents=True, exist_ok=True)
    (OUTPUT / "code_lists_generated.h").write_text("".join(header), encoding="utf-8")
    (OUTPUT / "code_lists_generated.cpp").write_text("".join(source), encoding="utf-8")
    if shutil.which("clang-format"):
        subprocess.run(["clang-format", "-i", str(OUTPUT / "code_lists_generated.h"),
                        str(OUTPUT / "code_lists_generated.cpp")], check=True)
    for name in names:
        print(f"{name}: {len(lists[name][0])} codes")


if __name__ == "__main__":
    write(pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT.parent / "shared" / "validation")
