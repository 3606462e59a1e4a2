"""Which DLLs accbridge.exe loads, and from where: only KnownDLLs at load
time, every other system DLL from System32 alone, never a file of that name
placed beside the .exe. And Windows' own message texts, in the user's
language, reach stderr and the trace as UTF-8. Only for the Windows build
(ACCBRIDGE_TEST_EMULATOR set)."""

import os
import shutil
import struct
import unittest

from harness import E2ETestCase, certificates, running_under_emulator

EPLATI = "-api_eplati"
ERACUN = "-api_eracun"
ACCOUNTS = ["-method", "GetAccounts", "-o", "accounts.xml", "-username", "u", "-password", "p",
            "-companyId", "c", "-softwareId", "s"]
# KnownDLLs of every Windows the manifest names (7 to 11): Windows maps them
# from System32 whatever lies beside the program.
KNOWN_DLLS = {"advapi32.dll", "comdlg32.dll", "gdi32.dll", "imagehlp.dll", "imm32.dll",
              "kernel32.dll", "msvcrt.dll", "normaliz.dll", "nsi.dll", "ole32.dll",
              "oleaut32.dll", "psapi.dll", "sechost.dll", "setupapi.dll", "shell32.dll",
              "shlwapi.dll", "user32.dll", "wldap32.dll", "ws2_32.dll"}
# What the program uses that is no KnownDLL: loaded at its first use.
DELAY_LOADED = ["winhttp.dll", "bcrypt.dll", "crypt32.dll", "secur32.dll"]


def load_time_imports(image):
    """The DLL names of a PE image's import directory, in lower case."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[:2] != b"MZ" or image[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE executable")
    sections, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    directories = optional + {0x10B: 96, 0x20B: 112}[magic]
    import_rva = struct.unpack_from("<I", image, directories + 1 * 8)[0]
    table = optional + optional_size
    spans = [struct.unpack_from("<IIII", image, table + 40 * index + 8)
             for index in range(sections)]

    def offset(rva):
        for virtual_size, address, raw_size, raw_offset in spans:
            if address <= rva < address + max(virtual_size, raw_size):
                return raw_offset + rva - address
        raise ValueError(f"RVA {rva:#x} is in no section")

    names = []
    descriptor = offset(import_rva) if import_rva else None
    while descriptor is not None:
        fields = struct.unpack_from("<IIIII", image, descriptor)
        if fields == (0, 0, 0, 0, 0):
            break
        start = offset(fields[3])
        names.append(image[start:image.index(b"\0", start)].decode("ascii").lower())
        descriptor += 20
    return names


@unittest.skipUnless(running_under_emulator(), "the Windows build only")
class LibraryTest(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.exe = os.environ["ACCBRIDGE_TEST_BINARY"]

    def test_only_known_dlls_are_imported_at_load_time(self):
        with open(self.exe, "rb") as f:
            image = f.read()
        imports = load_time_imports(image)
        self.assertIn("kernel32.dll", imports)
        self.assertEqual([name for name in imports if name not in KNOWN_DLLS], [])
        for name in DELAY_LOADED:
            self.assertIn(name.encode("ascii"), image)

    def test_a_dll_planted_beside_the_exe_is_never_loaded(self):
        # A folder the calling application unpacked the program into, with
        # a DLL of each name someone else could write there. Wine prefers its
        # own DLLs to files beside a program; told to prefer native ones, it
        # searches as Windows does for a DLL that is not a KnownDLL.
        folder = self.path("app")
        os.mkdir(folder)
        exe = shutil.copy(self.exe, os.path.join(folder, "accbridge.exe"))
        planted = os.path.join(os.path.dirname(self.exe), "accbridge_planted_dll.dll")
        for name in DELAY_LOADED:
            shutil.copy(planted, os.path.join(folder, name))
        self.server.json_route("/api/v1/getaccounts", {"accounts": []})
        # A request over TLS (crypt32, secur32) with a request identifier
        # (bcrypt), the proxy asked of the Windows settings (winhttp).
        env = self.env(WINEDLLOVERRIDES=",".join(name[:-4] for name in DELAY_LOADED) + "=n,b")
        result = self.run_bridge(EPLATI, *ACCOUNTS, env=env, binary=exe)
        self.assertOutcome(result, f"Running {EPLATI} ")
        self.assertIn(b"<getaccounts", self.read("accounts.xml"))
        self.assertEqual(sorted(f for f in os.listdir(folder) if f.endswith(".loaded")), [])


@unittest.skipUnless(running_under_emulator(), "the Windows build only")
class MessageTextTest(E2ETestCase):
    """libcurl narrows Windows' texts in the "C" locale: a French one comes as
    Latin-1 bytes, a Croatian one not at all. Wine words them in the language
    its environment names, as Windows does in the user's. (Wine reads the
    environment's bytes, paths included, in the Unix locale's character set:
    a locale this machine lacks leaves it ASCII, so only the UTF-8 run has
    Croatian letters in its paths.)"""

    def ping_with_unreadable_ca_file(self, folder, ca_file, **locale):
        os.makedirs(self.path(folder), exist_ok=True)
        trace = self.path(folder, "trace.txt")
        result = self.run_bridge(ERACUN, "-method", "Ping", "-o", "out.txt", env=self.env(
            ACCBRIDGE_CA_BUNDLE=ca_file, ACCBRIDGE_TRACE=trace, **locale))
        self.assertGeneralFailure(result, ERACUN)
        stderr = result.stderr.decode("utf-8")
        with open(trace, "rb") as f:
            self.assertIn(stderr.strip(), f.read().decode("utf-8"))
        return stderr

    def test_a_western_text_arrives_as_utf8(self):
        # A folder in place of the CA file: Windows refuses to open it,
        # "access denied", in French "Accès refusé."
        stderr = self.ping_with_unreadable_ca_file("support", self.tmp, LANG="fr_FR.UTF-8",
                                                   LC_ALL="fr_FR.UTF-8")
        self.assertIn("Accès refusé.", stderr)

    def test_a_text_libcurl_drops_is_given_back(self):
        stderr = self.ping_with_unreadable_ca_file("support", self.path("missing.pem"),
                                                   LANG="hr_HR.UTF-8", LC_ALL="hr_HR.UTF-8")
        self.assertNotIn("Unknown error", stderr)
        self.assertRegex(stderr, r"failed to open CA file '.*': \w+")

    def test_croatian_paths_stay_whole_in_the_text_and_the_trace(self):
        folder = "podrška-čćž"
        stderr = self.ping_with_unreadable_ca_file(folder, self.path(folder), LC_ALL="C.UTF-8")
        self.assertIn(f"failed to open CA file '{self.path(folder)}'", stderr)


if __name__ == "__main__":
    unittest.main()
