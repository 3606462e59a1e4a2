#!/usr/bin/env python3
"""Generates the table of the cross-industry syntax rules (CII-SR-*, CII-DT-*)
of the invoice checks from the official compiled artefact.

    scripts/generate_cii_syntax_rules.py [VALIDATION_FOLDER]

VALIDATION_FOLDER holds en16931/ as published (by default ../shared/validation
beside the repository). The script reads the syntax pattern of
en16931/cii/xslt/EN16931-CII-validation.xslt, whose contexts and tests are the
ones the exchange runs, and writes src/api/parser/checks/cii_syntax_generated.{h,cpp}.

Most of these rules say that an element should not be there, or not more than
once: those become rows of a table (a path below the context and what its count
must be). The few that compare values or look across the document are written
by hand in cii_syntax_rules.cpp; CUSTOM below names each of them with the exact
test it was written for. A new release that changes a context, or brings a test
that is neither a table form nor the custom test it names, stops the script.
"""

import html
import pathlib
import re
import shutil
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUTPUT = ROOT / "src" / "api" / "parser" / "checks"
XSLT = "en16931/cii/xslt/EN16931-CII-validation.xslt"
RELEASE = "EN 16931 validation artefacts 1.3.16"

# The pattern's contexts, in the artefact's order (the first that matches an
# element is its group), each with its name in the code. The matching itself
# is written by hand (groupOf in cii_syntax_rules.cpp): a changed context
# stops the script so that the two cannot drift apart.
CONTEXTS = [
    ("//ram:SpecifiedTradeSettlementPaymentMeans", "paymentMeans"),
    ("/rsm:CrossIndustryInvoice/rsm:ExchangedDocumentContext", "documentContext"),
    ("/rsm:CrossIndustryInvoice/rsm:ExchangedDocument", "exchangedDocument"),
    ("/rsm:CrossIndustryInvoice/rsm:ExchangedDocument/ram:IncludedNote", "documentNote"),
    ("/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/ram:IncludedSupplyChainTradeLineItem",
     "line"),
    ("/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/ram:IncludedSupplyChainTradeLineItem"
     "/ram:AssociatedDocumentLineDocument", "lineDocument"),
    ("/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/ram:IncludedSupplyChainTradeLineItem"
     "/ram:SpecifiedTradeProduct", "product"),
    ("/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/ram:IncludedSupplyChainTradeLineItem"
     "/ram:SpecifiedTradeProduct/ram:ApplicableProductCharacteristic", "productCharacteristic"),
    ("/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/ram:IncludedSupplyChainTradeLineItem"
     "/ram:SpecifiedLineTradeAgreement", "lineAgreement"),
    ("//ram:SpecifiedTradeAllowanceCharge", "allowanceCharge"),
    ("//ram:GrossPriceProductTradePrice/ram:AppliedTradeAllowanceCharge", "priceAllowance"),
    ("/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/ram:IncludedSupplyChainTradeLineItem"
     "/ram:SpecifiedLineTradeDelivery", "lineDelivery"),
    ("/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/ram:IncludedSupplyChainTradeLineItem"
     "/ram:SpecifiedLineTradeSettlement", "lineSettlement"),
    ("/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeAgreement",
     "headerAgreement"),
    ("/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeDelivery",
     "headerDelivery"),
    ("/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement",
     "headerSettlement"),
    ("/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement"
     "/ram:SpecifiedTradeSettlementHeaderMonetarySummation", "monetarySummation"),
    ("/rsm:CrossIndustryInvoice", "invoice"),
    ("//*[ends-with(name(), 'DocumentContextParameter')]", "contextParameter"),
    ("/rsm:CrossIndustryInvoice/rsm:ExchangedDocumentContext/ram:GuidelineSpecifiedDocumentContextParameter/ram:ID"
     " | /rsm:CrossIndustryInvoice/rsm:ExchangedDocument/ram:ID"
     " | /rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/ram:IncludedSupplyChainTradeLineItem"
     "/ram:AssociatedDocumentLineDocument/ram:LineID"
     " | /rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/ram:IncludedSupplyChainTradeLineItem"
     "/ram:SpecifiedTradeProduct/ram:SellerAssignedID", "plainIdentifier"),
    ("//ram:*[ends-with(name(), 'ID')]", "identifier"),
    ("//ram:TypeCode", "typeCode"),
    ("/rsm:CrossIndustryInvoice/rsm:ExchangedDocument/ram:TypeCode", "documentTypeCode"),
    ("/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction/ram:IncludedSupplyChainTradeLineItem"
     "/ram:SpecifiedLineTradeSettlement/ram:ApplicableTradeTax/ram:CategoryCode", "lineCategoryCode"),
    ("//ram:*[ends-with(name(), 'ReferencedDocument')]", "referencedDocument"),
    ("//ram:*[ends-with(name(), 'Amount') and not (self::ram:TaxTotalAmount)]", "amount"),
    ("//ram:*[ends-with(name(), 'Quantity')]", "quantity"),
    ("//ram:*[ends-with(name(), 'TradeTax')]", "tradeTax"),
    ("//ram:BillingSpecifiedPeriod", "billingPeriod"),
    ("//ram:PostalTradeAddress", "postalAddress"),
    ("//udt:DateTimeString[@format = '102']", "dateString"),
]

# The rules a table row cannot say, each with the test it was written for.
CUSTOM = {
    "CII-SR-046": "not(ram:GlobalID) or (ram:GlobalID/@schemeID)",
    "CII-SR-090": "not (ram:OriginTradeCountry) or (count(ram:OriginTradeCountry/ram:ID) =1)",
    "CII-SR-119": "(ram:GrossPriceProductTradePrice/ram:AppliedTradeAllowanceCharge/ram:ChargeIndicator"
                  "[udt:Indicator=false()] and ram:GrossPriceProductTradePrice/ram:AppliedTradeAllowanceCharge"
                  "/ram:ActualAmount) or (not (ram:GrossPriceProductTradePrice/ram:AppliedTradeAllowanceCharge"
                  "/ram:ChargeIndicator) and not (ram:GrossPriceProductTradePrice/ram:AppliedTradeAllowanceCharge"
                  "/ram:ActualAmount))",
    "CII-SR-457": "count(ram:AdditionalReferencedDocument[ram:TypeCode='50']) <= 1",
    "CII-SR-458": "count(ram:AdditionalReferencedDocument[ram:TypeCode='130']) <= 1",
    "CII-SR-462": "count(//ram:ApplicableTradeTax/ram:DueDateTypeCode) = 0 or "
                  "count(distinct-values(//ram:ApplicableTradeTax/ram:DueDateTypeCode)) = 1",
    "CII-SR-467": "count(//ram:SpecifiedTradeSettlementPaymentMeans/ram:TypeCode[normalize-space(.) != "
                  "normalize-space((//ram:SpecifiedTradeSettlementPaymentMeans/ram:TypeCode)[1])]) = 0",
    "CII-SR-468": "count(//ram:SpecifiedTradeSettlementPaymentMeans/ram:Information[normalize-space(.) != "
                  "normalize-space((//ram:SpecifiedTradeSettlementPaymentMeans/ram:Information)[1])]) = 0",
    "CII-SR-469": "count(//ram:ApplicableHeaderTradeSettlement/ram:PaymentReference) <= 1",
    "CII-SR-470": "count(ram:SpecifiedTradeSettlementPaymentMeans[(normalize-space(ram:TypeCode) = '30' or "
                  "normalize-space(ram:TypeCode) = '58') and not(ram:PayeePartyCreditorFinancialAccount/ram:IBANID "
                  "or ram:PayeePartyCreditorFinancialAccount/ram:ProprietaryID)]) = 0",
    "CII-SR-474": "count(ram:AdditionalReferencedDocument[normalize-space(ram:TypeCode) = '130']) <= 1",
    "CII-SR-475": "count(ram:AdditionalReferencedDocument[normalize-space(ram:TypeCode) = '916']/ram:Name) <= 1",
    "CII-SR-476": "count(ram:AdditionalReferencedDocument[normalize-space(ram:TypeCode) = '916']"
                  "/ram:AttachmentBinaryObject) <= 1",
    "CII-DT-015": "not(ram:URIID) or (self::ram:AdditionalReferencedDocument and ram:TypeCode='916')",
    "CII-DT-018": "not(ram:TypeCode) or (self::ram:AdditionalReferencedDocument) and "
                  "(ram:TypeCode='50' or ram:TypeCode='130' or ram:TypeCode='916')",
    "CII-DT-021": "not(ram:Name) or (self::ram:AdditionalReferencedDocument and ram:TypeCode='916')",
    "CII-DT-022": "not(ram:AttachmentBinaryObject) or (self::ram:AdditionalReferencedDocument and "
                  "ram:TypeCode='916')",
    "CII-DT-024": "not(ram:ReferenceTypeCode) or (self::ram:AdditionalReferencedDocument and ram:TypeCode='130')",
    "CII-DT-027": "not(ram:FormattedIssueDateTime) or self::ram:InvoiceReferencedDocument",
    "CII-DT-033": "not(@unitCode) or (/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction"
                  "/ram:IncludedSupplyChainTradeLineItem/ram:SpecifiedLineTradeDelivery/ram:BilledQuantity/@unitCode)",
    "CII-DT-037": "not(ram:TypeCode) or (ram:TypeCode = 'VAT')",
    "CII-DT-097": r"matches(.,'^\s*(\d{4})(1[0-2]|0[1-9]){1}(3[01]|[12][0-9]|0[1-9]){1}\s*$')",
}

PREFIXES = {"ram": "ram", "udt": "udt"}
STEP = r"(?:ram|udt):[A-Za-z]+"
PATH = rf"(?:{STEP}(?:/{STEP})*(?:/@[A-Za-z]+)?|@[A-Za-z]+)"
# Each table form: the test's shape (white space collapsed) and what it takes.
FORMS = [
    ("present", re.compile(rf"({PATH})")),
    ("absent", re.compile(rf"not ?\(({PATH})\)")),
    ("atMostOne", re.compile(rf"count\(({PATH})\) ?<= ?1")),
    ("exactlyOne", re.compile(rf"count\(({PATH})\) ?= ?1")),
    ("absentUnlessTradeTaxOfVatBreakdown", re.compile(rf"not\(({PATH})\) or self::ram:ApplicableTradeTax")),
    ("absentUnlessInHeaderSettlement",
     re.compile(rf"not\(({PATH})\) or \(ancestor::ram:ApplicableHeaderTradeSettlement\)")),
    ("notBoth", re.compile(rf"not\(({PATH}) and ({PATH})\)")),
    # Either path or neither, written out case by case.
    ("notBoth", re.compile(rf"\(not\(({PATH})\) and ({PATH})\) or \(\1 and not\(\2\)\) "
                           rf"or \(not\(\1\) and not\(\2\)\)")),
]

TEMPLATE = re.compile(r'<xsl:template match="([^"]*)" mode="M11" priority="\d+">(.*?)</xsl:template>', re.S)
ASSERT = re.compile(r'<xsl:when test="([^"]*)" />.*?<xsl:attribute name="id">([^<]*)</xsl:attribute>'
                    r'\s*<xsl:attribute name="flag">([^<]*)</xsl:attribute>', re.S)


def collapse(text):
    text = re.sub(r"\s+", " ", html.unescape(text)).strip()
    # Outer parentheses around a whole test say nothing.
    while text.startswith("(") and text.endswith(")") and balanced(text[1:-1]):
        text = text[1:-1].strip()
    return text


def balanced(text):
    depth = 0
    for c in text:
        depth += {"(": 1, ")": -1}.get(c, 0)
        if depth < 0:
            return False
    return depth == 0


def read_pattern(folder):
    text = (folder / XSLT).read_text(encoding="utf-8")
    start = text.index("<!--PATTERN EN16931-CII-Syntax-->")
    end = text.index("<!--PATTERN", start + 1)
    groups = []
    for match in TEMPLATE.finditer(text[start:end]):
        context = re.sub(r"\s+", " ", match.group(1)).strip()
        rules = [(rule, flag, collapse(test)) for test, rule, flag in ASSERT.findall(match.group(2))]
        reports = match.group(2).count("<svrl:failed-assert") + match.group(2).count("<svrl:successful-report")
        if reports != len(rules):
            sys.exit(f"{context}: {reports} asserts or reports, {len(rules)} read: read them all")
        groups.append((context, rules))
    contexts = [context for context, _ in groups]
    expected = [context for context, _ in CONTEXTS]
    if contexts != expected:
        for i, (found, known) in enumerate(zip(contexts, expected)):
            if found != known:
                sys.exit(f"context {i + 1} is now {found!r}, not {known!r}: match it in groupOf, "
                         "then update CONTEXTS")
        sys.exit(f"the pattern has {len(contexts)} contexts, CONTEXTS {len(expected)}")
    return groups


def parse_path(text):
    steps = text.split("/")
    attribute = steps.pop()[1:] if steps[-1].startswith("@") else None
    return tuple(tuple(step.split(":")) for step in steps), attribute


def classify(rule, test):
    if rule in CUSTOM:
        if collapse(CUSTOM[rule]) != test:
            sys.exit(f"{rule}'s test is now {test!r}: check its hand-written rule, then CUSTOM")
        return "custom", []
    for form, shape in FORMS:
        match = shape.fullmatch(test)
        if match:
            return form, [parse_path(path) for path in match.groups()]
    sys.exit(f"{rule}: no table form says {test!r}; write it by hand and name it in CUSTOM")


def path_text(path):
    steps, attribute = path
    parts = [f"{prefix}:{local}" for prefix, local in steps]
    if attribute:
        parts.append("@" + attribute)
    return "/".join(parts)


def custom_name(rule):
    """CII-SR-046 -> sr046."""
    return rule.split("-", 1)[1].replace("-", "").lower()


def write(folder):
    groups = read_pattern(folder)
    locals_ = set()
    table = []  # (context name, context, [(rule, level, form, [path index], custom)], [path])
    for (context, rules), (_, name) in zip(groups, CONTEXTS):
        paths = []
        rows = []
        for rule, flag, test in rules:
            if flag not in ("fatal", "warning"):
                sys.exit(f"{rule}: unknown flag {flag!r}")
            form, found = classify(rule, test)
            indices = []
            for path in found:
                if path not in paths:
                    paths.append(path)
                indices.append(paths.index(path))
                for prefix, local in path[0]:
                    if prefix not in PREFIXES:
                        sys.exit(f"{rule}: unexpected namespace prefix {prefix!r}")
                    locals_.add(local)
            rows.append((rule, "error" if flag == "fatal" else "warning", form, indices))
        if len(paths) > 0xFF or len(rows) > 0xFF:
            sys.exit(f"{context}: more paths or rules than an 8-bit index holds")
        table.append((name, context, rows, paths))
    locals_ = sorted(locals_)
    if len(locals_) >= 0xFFFF:
        sys.exit("too many names for a 16-bit code")
    longest = max(len(path[0]) for _, _, _, paths in table for path in paths)
    banner = ("// Generated by scripts/generate_cii_syntax_rules.py from the official artefacts:\n"
              f"// {RELEASE}, the cross-industry syntax pattern.\n"
              "// Do not edit by hand: take a new release by running the script again.\n")
    forms = sorted({form for _, _, rows, _ in table for _, _, form, _ in rows})
    header = [banner, """#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "api/parser/checks/rule.h"

namespace accbridge::parser::checks::cii_syntax {

// Every local name a rule's path steps through, in code order.
enum class Local : std::uint16_t {
"""]
    header += [f"  {local},\n" for local in locals_]
    header.append("  count\n};\n\n")
    header.append("// The names of Local, in its order (which is sorted).\n"
                  "extern const std::array<std::string_view, static_cast<std::size_t>(Local::count)> "
                  "kLocalNames;\n\n")
    header.append("// The namespaces a path steps through.\n"
                  "enum class StepSpace : std::uint8_t { ram, udt };\n\n")
    header.append(f"""struct Step {{
  StepSpace space;
  Local local;
}};

// A path below the context element: element steps, and the attribute it ends
// in, if any; with no step, the attribute is the context element's own.
struct SyntaxPath {{
  static constexpr std::size_t kLongest = {longest};
  std::uint8_t length;
  std::array<Step, kLongest> steps;
  std::string_view attribute;  // empty when the path ends in an element
  const char* text;       // as the rule writes it
}};

// What the count of a rule's path (or paths) must be.
enum class Form : std::uint8_t {{
""")
    comments = {
        "present": "one or more",
        "absent": "none",
        "atMostOne": "none or one",
        "exactlyOne": "exactly one",
        "absentUnlessTradeTaxOfVatBreakdown": "none, unless the context is a ram:ApplicableTradeTax",
        "absentUnlessInHeaderSettlement":
            "none, unless the context is inside a ram:ApplicableHeaderTradeSettlement",
        "notBoth": "not both paths present",
        "custom": "a rule written by hand",
    }
    for form in forms:
        header.append(f"  {form},  // {comments[form]}\n")
    header.append("""};

// The rules written by hand, one each.
enum class Custom : std::uint8_t {
  none,
""")
    for rule in sorted(CUSTOM):
        header.append(f"  {custom_name(rule)},\n")
    header.append("""};

struct SyntaxRule {
  const char* id;
  Level level;
  Form form;
  std::uint8_t path;   // the group's path the rule counts
  std::uint8_t other;  // the second path of notBoth
  Custom custom;
};

// The pattern's contexts, in the artefact's order.
enum class Context : std::uint8_t {
""")
    for name, context, _, _ in table:
        header.append(f"  {name},  // {context}\n")
    header.append("""  count
};

struct SyntaxGroup {
  const SyntaxRule* rules;
  std::size_t ruleCount;
  const SyntaxPath* paths;
  std::size_t pathCount;
};

// The rules and paths of each context, indexed by Context.
extern const std::array<SyntaxGroup, static_cast<std::size_t>(Context::count)> kGroups;

}  // namespace accbridge::parser::checks::cii_syntax
""")
    source = [banner, '#include "api/parser/checks/cii_syntax_generated.h"\n\n#include <iterator>\n\n'
              "namespace accbridge::parser::checks::cii_syntax {\n\n"
              "const std::array<std::string_view, static_cast<std::size_t>(Local::count)> "
              "kLocalNames = {\n"]
    source += [f'    "{local}",\n' for local in locals_]
    source.append("};\n\nnamespace {\n\n")
    for name, context, rows, paths in table:
        source.append(f"// {context}\n")
        if paths:
            source.append(f"const SyntaxPath k{name[0].upper()}{name[1:]}Paths[] = {{\n")
            for path in paths:
                steps = ", ".join(f"{{StepSpace::{prefix}, Local::{local}}}" for prefix, local in path[0])
                attribute = f'"{path[1]}"' if path[1] else "{}"
                source.append(f'    {{{len(path[0])}, {{{{{steps}}}}}, {attribute}, "{path_text(path)}"}},\n')
            source.append("};\n")
        source.append(f"const SyntaxRule k{name[0].upper()}{name[1:]}Rules[] = {{\n")
        for rule, level, form, indices in rows:
            first = indices[0] if indices else 0
            second = indices[1] if len(indices) > 1 else 0
            custom = custom_name(rule) if form == "custom" else "none"
            source.append(f'    {{"{rule}", Level::{level}, Form::{form}, {first}, {second}, '
                          f'Custom::{custom}}},\n')
        source.append("};\n\n")
    source.append("}  // namespace\n\n"
                  "const std::array<SyntaxGroup, static_cast<std::size_t>(Context::count)> kGroups = {{\n")
    for name, _, rows, paths in table:
        stem = f"k{name[0].upper()}{name[1:]}"
        if paths:
            source.append(f"    {{{stem}Rules, std::size({stem}Rules), {stem}Paths, std::size({stem}Paths)}},\n")
        else:
            source.append(f"    {{{stem}Rules, std::size({stem}Rules), nullptr, 0}},\n")
    source.append("}};\n\n}  // namespace accbridge::parser::checks::cii_syntax\n")
    (OUTPUT / "cii_syntax_generated.h").write_text("".join(header), encoding="utf-8")
    (OUTPUT / "cii_syntax_generated.cpp").write_text("".join(source), encoding="utf-8")
    if shutil.which("clang-format"):
        subprocess.run(["clang-format", "-i", str(OUTPUT / "cii_syntax_generated.h"),
                        str(OUTPUT / "cii_syntax_generated.cpp")], check=True)


if __name__ == "__main__":
    write(pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT.parent / "shared" / "validation")
