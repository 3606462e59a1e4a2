"""The resources of accbridge.exe: its application manifest and its version
information, read from the file itself as Windows reads them. Only for the
Windows build (ACCBRIDGE_TEST_EMULATOR set)."""

import os
import struct
import unittest
import xml.etree.ElementTree as ElementTree

from harness import E2ETestCase, running_under_emulator

RT_VERSION = 16
RT_MANIFEST = 24
CREATEPROCESS_MANIFEST_RESOURCE_ID = 1
VS_FFI_SIGNATURE = 0xFEEF04BD

SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}


def resources(image):
    """{type: {name: {language: bytes}}} of a PE image's resource section,
    with numeric types, names and languages (named ones are not used here)."""
    if image[:2] != b"MZ":
        raise ValueError("not an MZ executable")
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    sections, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    directories = optional + {0x10B: 96, 0x20B: 112}[magic]
    resource_rva, resource_size = struct.unpack_from("<II", image, directories + 2 * 8)
    if resource_rva == 0 or resource_size == 0:
        return {}
    table = optional + optional_size
    spans = []
    for index in range(sections):
        virtual_size, address, raw_size, raw_offset = struct.unpack_from(
            "<IIII", image, table + 40 * index + 8)
        spans.append((address, max(virtual_size, raw_size), raw_offset))

    def offset(rva):
        for address, size, raw_offset in spans:
            if address <= rva < address + size:
                return raw_offset + rva - address
        raise ValueError(f"RVA {rva:#x} is in no section")

    base = offset(resource_rva)

    def directory(at, depth):
        named, numbered = struct.unpack_from("<HH", image, base + at + 12)
        entries = {}
        for index in range(named + numbered):
            name, target = struct.unpack_from("<II", image, base + at + 16 + 8 * index)
            key = name if not name & 0x80000000 else ("named", name & 0x7FFFFFFF)
            if target & 0x80000000:
                entries[key] = directory(target & 0x7FFFFFFF, depth + 1)
            else:
                data_rva, size = struct.unpack_from("<II", image, base + target)
                entries[key] = image[offset(data_rva):offset(data_rva) + size]
        return entries

    return directory(0, 0)


def version_blocks(data, at=0):
    """One block of a VS_VERSIONINFO tree: (key, value, children)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    position = (key_end + 2 + 3) & ~3
    if kind == 1:  # text, its length in characters with the NUL
        value = data[position:position + 2 * value_length].decode("utf-16-le").rstrip("\0")
        position += 2 * value_length
    else:
        value = data[position:position + value_length]
        position += value_length
    children = []
    position = (position + 3) & ~3
    while position < end:
        child = version_blocks(data, position)
        children.append(child)
        position = (position + struct.unpack_from("<H", data, position)[0] + 3) & ~3
    return key, value, children


@unittest.skipUnless(running_under_emulator(), "the resources of the Windows build")
class WindowsResourcesTest(E2ETestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        with open(os.environ["ACCBRIDGE_TEST_BINARY"], "rb") as exe:
            cls.resources = resources(exe.read())

    def program_version(self):
        result = self.run_bridge("--version")
        self.assertEqual(result.returncode, 0)
        name, version = result.stdout.split(b"\r\n")[0].decode("ascii").split(" ")
        self.assertEqual(name, "accbridge")
        return version

    def test_the_manifest_runs_as_the_caller_knows_windows_10_and_long_paths(self):
        manifests = self.resources.get(RT_MANIFEST, {})
        # Windows reads an executable's manifest under this one number only.
        self.assertEqual(list(manifests), [CREATEPROCESS_MANIFEST_RESOURCE_ID])
        (text,) = manifests[CREATEPROCESS_MANIFEST_RESOURCE_ID].values()
        root = ElementTree.fromstring(text)

        def local(element):
            return element.tag.rsplit("}", 1)[-1]

        elements = list(root.iter())
        levels = [e.get("level") for e in elements if local(e) == "requestedExecutionLevel"]
        self.assertEqual(levels, ["asInvoker"])
        self.assertEqual({e.get("Id") for e in elements if local(e) == "supportedOS"},
                         set(SUPPORTED_OS))
        self.assertEqual([e.text.strip() for e in elements if local(e) == "longPathAware"],
                         ["true"])
        # The update information file is written in the system's ANSI code
        # page; a manifest's code page would replace it with UTF-8.
        self.assertEqual([local(e) for e in elements if local(e) == "activeCodePage"], [])

    def test_the_version_information_is_the_programs_own(self):
        version = self.program_version()
        numbers = [int(part) for part in version.split(".")] + [0, 0, 0]
        versions = self.resources.get(RT_VERSION, {})
        self.assertEqual(len(versions), 1, versions.keys())
        (data,) = next(iter(versions.values())).values()
        key, fixed, children = version_blocks(data)
        self.assertEqual(key, "VS_VERSION_INFO")
        (signature, _, file_ms, file_ls, product_ms, product_ls) = struct.unpack_from(
            "<6I", fixed)
        self.assertEqual(signature, VS_FFI_SIGNATURE)
        for ms, ls in ((file_ms, file_ls), (product_ms, product_ls)):
            self.assertEqual([ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF], numbers[:4])

        strings = {}
        for block_key, _, tables in children:
            if block_key == "StringFileInfo":
                for _, _, entries in tables:
                    strings.update({name: value for name, value, _ in entries})
        self.assertEqual(strings.get("FileVersion"), version)
        self.assertEqual(strings.get("ProductVersion"), version)
        self.assertEqual(strings.get("ProductName"), "accbridge")
        self.assertEqual(strings.get("OriginalFilename"), "accbridge.exe")
        for name in ("CompanyName", "FileDescription", "LegalCopyright"):
            self.assertTrue(strings.get(name), name)


if __name__ == "__main__":
    unittest.main()
