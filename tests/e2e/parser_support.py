"""Shared pieces of the parser service's end-to-end suites: the column labels,
a small invoice builder, and checks of the result file and the CSV files."""

import csv
import io
import os

from harness import E2ETestCase, running_under_emulator

PARSER = "-api_parser"
RUNNING = f"Running {PARSER} "

REPO_ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SAMPLES_DIR = os.path.normpath(os.path.join(REPO_ROOT, "..", "shared", "samples", "ubl"))
# Croatian documents with the national extension block before their own elements.
HR_SAMPLES_DIR = os.path.normpath(os.path.join(REPO_ROOT, "..", "shared", "samples", "ubl-hr"))
# Cross-industry invoices, the second syntax.
CII_SAMPLES_DIR = os.path.normpath(os.path.join(REPO_ROOT, "..", "shared", "samples", "cii"))
EXAMPLE_INVOICE = os.path.join(REPO_ROOT, "examples", "racun-primjer.xml")

HEADER_LABELS = [
    "Broj računa", "Datum računa", "Datum porezni", "Datum plaćanja", "OIB dobavljača",
    "Ulica", "Pošta", "Mjesto", "IBAN", "Poziv na broj", "OIB kupca", "Ukupni iznos poreza",
    "Iznos bez poreza", "Iznos poreza", "Stopa poreza", "Neto bez poreza i rabata",
    "Iznos bez poreza", "Ukupan iznos s porezom", "Iznos popusta", "Iznos avansa", "Za platiti",
]
BODY_LABELS = [
    "Redni broj stavke", "Količina (broj stvari ili usluga)", "Jedinica mjere u stavci količina",
    "Ukupan iznos stavke računa uključujući popust, ali bez poreza", "Iznos popusta",
    "Osnovica za izračun", "Razlog popusta", "Postotak", "Opis stavke", "Naziv",
    "Šifra artikla (dobavljačeva)", "Porezna stopa", "Porezna stavka", "Cijena",
    "Osnovna količina", "Jedinica mjere u stavci osnovna količina",
]
HEADER_RECORD = (";".join(HEADER_LABELS) + "\r\n").encode("utf-8")
BODY_RECORD = (";".join(BODY_LABELS) + "\r\n").encode("utf-8")

CAC = "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
CBC = "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2"


def native_path(path):
    """An absolute path as the binary sees it: under wine the host's root is
    drive Z: and the separator is a backslash."""
    if running_under_emulator():
        return "Z:" + path.replace("/", "\\")
    return path


def native_join(*parts):
    """A path joined the way the binary joins it: with a backslash under wine."""
    return ("\\" if running_under_emulator() else os.sep).join(parts)


def invoice(number, lines=(), extra=""):
    """A small UBL invoice: its number, one invoice line per (id, name) pair."""
    body = "".join(
        f"<cac:InvoiceLine><cbc:ID>{line_id}</cbc:ID>"
        f"<cac:Item><cbc:Name>{name}</cbc:Name></cac:Item></cac:InvoiceLine>"
        for line_id, name in lines)
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" '
            f'xmlns:cac="{CAC}" xmlns:cbc="{CBC}"><cbc:ID>{number}</cbc:ID>{extra}{body}</Invoice>')


def header_csv(number):
    """header.csv of invoice(number): the number in the first column only."""
    return HEADER_RECORD + (number + ";" * 20 + "\r\n").encode("utf-8")


def body_csv(*lines):
    """body.csv of invoice lines given as (id, name) pairs."""
    records = b"".join(f"{line_id};;;;;;;;;{name};;;;;;\r\n".encode("utf-8")
                       for line_id, name in lines)
    return BODY_RECORD + records


def result_error(code, description):
    return f"error_code: {code}\r\ndescription: {description}".encode("utf-8")


class ParserTestCase(E2ETestCase):
    def run_parser(self, method, *args, result="result.txt", **kwargs):
        return self.run_bridge(PARSER, "-method", method, "-o", result, *args, **kwargs)

    def assertRan(self, result):
        self.assertOutcome(result, RUNNING)

    def assertResult(self, expected, name="result.txt"):
        self.assertEqual(self.read(name), expected)

    def assertResultStartsWith(self, code, description_start, name="result.txt"):
        """An error whose description ends in words of the file system or the
        XML reader: the fixed part exactly, then at least some words, one line."""
        text = self.read(name)
        expected = result_error(code, description_start)
        self.assertTrue(text.startswith(expected), text)
        rest = text[len(expected):]
        self.assertTrue(rest.strip(), text)
        self.assertNotIn(b"\n", rest, text)
        return rest.decode("utf-8")

    def assertWellFormedCsv(self, data, columns):
        """UTF-8, every record ending in CR LF, every record `columns` fields
        wide once quoting is taken into account. Gives the records."""
        text = data.decode("utf-8")
        self.assertTrue(text.endswith("\r\n"), text[-40:])
        records = list(csv.reader(io.StringIO(text, newline=""), delimiter=";", strict=True))
        for record in records:
            self.assertEqual(len(record), columns, record)
        # Re-writing the records the same way gives the same bytes back: no
        # stray quotes, no bare line ends between records.
        self.assertEqual(("".join(_record(r) for r in records)), text)
        return records

    def listing(self, *parts):
        return os.listdir(self.path(*parts))


def _field(value):
    if any(c in value for c in ';"\r\n'):
        return '"' + value.replace('"', '""') + '"'
    return value


def _record(fields):
    if len(fields) == 1 and fields[0] == "":
        return '""\r\n'
    return ";".join(_field(f) for f in fields) + "\r\n"
