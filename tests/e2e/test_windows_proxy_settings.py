"""The user's Windows proxy settings, under wine: a fixed proxy with its
bypass list, a proxy auto-configuration script deciding per URL or never
answering, the machine-wide WinHTTP setting, and the order of precedence
(environment first). Each test class writes the settings into a copy of the
wine prefix of its own, so the suites running beside it are not touched."""

import os
import shutil
import socket
import struct
import subprocess
import tempfile
import time
import unittest

from harness import E2ETestCase, HttpsServer, Reply, running_under_emulator, unused_port
from real_servers import Squid

ERACUN = "-api_eracun"
EPLATI = "-api_eplati"
SETTINGS_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections"
MACHINE_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections"
# Flags of the stored connection settings
DIRECT, FIXED_PROXY, SCRIPT = 1, 2, 4
# How long the program waits for a proxy auto-configuration answer.
AUTO_CONFIG_DEADLINE = 5


def counted(value):
    data = value.encode("ascii")
    return struct.pack("<I", len(data)) + data


def connection_settings(flags, proxy="", bypass="", script=""):
    """The binary value in which Windows keeps a user's proxy settings."""
    return (struct.pack("<III", 0x46, 1, flags) + counted(proxy) + counted(bypass)
            + counted(script) + b"\0" * 32)


def machine_setting(proxy, bypass=""):
    """The binary value in which Windows keeps the machine-wide WinHTTP proxy
    (`netsh winhttp set proxy`)."""
    return struct.pack("<III", 0x18, 0, FIXED_PROXY) + counted(proxy) + counted(bypass)


def requests_in(trace):
    """Each request of a trace as (verb, URL, proxy)."""
    found = []
    for line in trace.splitlines():
        if line.startswith("request: "):
            fields = line[len("request: "):].split(" | ")
            verb, url = fields[0].split(" ")
            found.append((verb, url, fields[1][len("proxy: "):]))
    return found


@unittest.skipUnless(running_under_emulator(), "the Windows proxy settings exist on Windows only")
class WindowsProxySettingsTest(E2ETestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.prefix = tempfile.mkdtemp(prefix="accbridge-wineprefix-")
        shutil.rmtree(cls.prefix)
        shutil.copytree(os.environ["WINEPREFIX"], cls.prefix, symlinks=True)
        cls.squid = Squid()
        cls.plain = HttpsServer(plain=True)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=cls.prefix),
                       capture_output=True)
        shutil.rmtree(cls.prefix, True)
        cls.squid.close()
        cls.plain.close()
        super().tearDownClass()

    def settings(self, value):
        subprocess.run(["wine", "reg", "add", SETTINGS_KEY, "/v", "DefaultConnectionSettings",
                        "/t", "REG_BINARY", "/d", value.hex(), "/f"],
                       env=dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all"),
                       check=True, capture_output=True, timeout=300)

    def machine(self, value):
        """Writes the machine-wide setting, or removes it (None)."""
        command = (["add", MACHINE_KEY, "/v", "WinHttpSettings", "/t", "REG_BINARY", "/d",
                    value.hex(), "/f"] if value is not None
                   else ["delete", MACHINE_KEY, "/v", "WinHttpSettings", "/f"])
        subprocess.run(["wine", "reg", *command],
                       env=dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all"),
                       check=value is not None, capture_output=True, timeout=300)

    def script(self, body):
        self.plain.route("/proxy.pac", Reply(200, body.encode(), {
            "Content-Type": "application/x-ns-proxy-autoconfig"}))
        return f"http://127.0.0.1:{self.plain.port}/proxy.pac"

    def receive(self, **env):
        self.server.route("/apis/v2/receive", Reply(200, b"answer"))
        return self.run_bridge(ERACUN, "-method", "Receive", "-o", "out.txt", "-Username", "u",
                               "-Password", "p", "-CompanyId", "1", "-SoftwareId", "s",
                               "-ElectronicId", "1",
                               env=self.env(WINEPREFIX=self.prefix, **env))

    def statements(self, *links, **env):
        """A bank-data run fetching each link as a statement; the requests of
        its trace."""
        for link in links:
            self.plain.route(link[link.index("/", len("http://")):], Reply(200, b"statement"))
        self.server.route("/api/v1/getbankstatements", Reply(200, ("[" + ",".join(
            f'{{"format": "pdf", "downloadLink": "{link}"}}' for link in links) + "]").encode(),
            {"Content-Type": "application/json"}))
        out = f"stm{len(os.listdir(self.tmp))}"
        trace = self.path(f"{out}.trace")
        result = self.run_bridge(EPLATI, "-method", "GetBankStatements", "-o", out,
                                 "-username", "u", "-password", "p", "-companyId", "c",
                                 "-softwareId", "s", "-merDateFrom", "1", "-merDateTo", "2",
                                 env=self.env(WINEPREFIX=self.prefix, ACCBRIDGE_TRACE=trace,
                                              **env))
        self.assertOutcome(result, f"Running {EPLATI} ")
        self.assertEqual(len(os.listdir(self.path(out))), len(links))
        with open(trace) as text:
            return requests_in(text.read())

    def tunnels(self, before):
        return self.squid.requests(before, until=lambda entries: bool(entries))

    def assertThroughSquid(self, **env):
        before = len(self.squid.requests())
        self.assertOutcome(self.receive(**env), f"Running {ERACUN} ")
        self.assertEqual(self.tunnels(before),
                         [("CONNECT", f"localhost:{self.server.port}", 200, "-")])

    def test_a_fixed_proxy_and_a_script_that_decides_per_url(self):
        squid = f"127.0.0.1:{self.squid.port}"
        self.settings(connection_settings(DIRECT | FIXED_PROXY, proxy=squid))
        self.assertThroughSquid()

        script = self.script(
            'function FindProxyForURL(url, host) {'
            ' if (shExpMatch(url, "*/direct/*")) return "DIRECT";'
            f' return "PROXY {squid}"; }}')
        self.settings(connection_settings(DIRECT | SCRIPT, script=script))
        self.assertThroughSquid(ACCBRIDGE_TRACE=self.path("trace.txt"))
        with open(self.path("trace.txt")) as trace:
            self.assertIn(f"| proxy: http://{squid} from the Windows proxy auto-configuration |",
                          trace.read())

        # The script sends statement links below /direct/ past the proxy.
        self.plain.route("/direct/1", Reply(200, b"statement"))
        self.server.route("/api/v1/getbankstatements", Reply(200, (
            f'[{{"format": "pdf", "downloadLink": "{self.plain.origin}/direct/1"}}]').encode(),
            {"Content-Type": "application/json"}))
        before = len(self.squid.requests())
        result = self.run_bridge(EPLATI, "-method", "GetBankStatements", "-o", "stm",
                                 "-username", "u", "-password", "p", "-companyId", "c",
                                 "-softwareId", "s", "-merDateFrom", "1", "-merDateTo", "2",
                                 env=self.env(WINEPREFIX=self.prefix))
        self.assertOutcome(result, f"Running {EPLATI} ")
        self.assertEqual(self.read("stm", "IZVOD_001.pdf"), b"statement")
        self.assertEqual([entry[0] for entry in self.tunnels(before)], ["CONNECT"])

    def test_precedence_environment_then_script_then_fixed_proxy(self):
        squid = f"127.0.0.1:{self.squid.port}"
        refusing = f"127.0.0.1:{unused_port()}"
        # A script that cannot be fetched decides nothing: the fixed proxy serves.
        self.settings(connection_settings(DIRECT | FIXED_PROXY | SCRIPT, proxy=squid,
                                          script=f"http://127.0.0.1:{unused_port()}/none.pac"))
        self.assertThroughSquid()
        # The environment comes before the user's settings.
        result = self.receive(https_proxy=f"http://{refusing}")
        self.assertGeneralFailure(result, ERACUN)
        self.assertIn(f"http://{refusing} from https_proxy", result.stderr.decode())
        # Without a fixed proxy, a script that cannot be fetched means direct.
        self.settings(connection_settings(DIRECT | SCRIPT,
                                          script=f"http://127.0.0.1:{unused_port()}/none.pac"))
        self.assertOutcome(self.receive(ACCBRIDGE_TRACE=self.path("direct.txt")),
                           f"Running {ERACUN} ")
        with open(self.path("direct.txt")) as trace:
            self.assertIn("| proxy: none |", trace.read())

    def test_the_bypass_list_is_read_as_windows_reads_it(self):
        squid = f"127.0.0.1:{self.squid.port}"
        calls = f"{self.server.origin}/api/v1/getbankstatements"
        link = f"http://127.0.0.1:{self.plain.port}/s/1"
        proxied = f"http://{squid} from the Windows proxy settings"
        # Each list sends one of the two requests past squid (the one named
        # here); libcurl, which knows no wildcards or ports in its list, sent
        # both through it.
        cases = {
            "127.0.0.*": "link",
            f"*.firma.local LOCAL*:{self.server.port}": "calls",
            f"localhost:{self.plain.port};http://127.0.0.1": "link",
        }
        for bypass, direct in cases.items():
            with self.subTest(bypass=bypass):
                self.settings(connection_settings(DIRECT | FIXED_PROXY, proxy=squid,
                                                  bypass=bypass))
                before = len(self.squid.requests())
                self.assertEqual(self.statements(link), [
                    ("POST", calls, "none" if direct == "calls" else proxied),
                    ("GET", link, "none" if direct == "link" else proxied)])
                through_squid = self.squid.requests(before, until=lambda entries: entries)
                self.assertEqual([entry[0] for entry in through_squid],
                                 ["GET" if direct == "calls" else "CONNECT"])

    def test_the_bypass_list_decides_for_each_hop_of_a_redirect(self):
        # A statement link through squid moves to a host the list exempts,
        # which is fetched directly, and from there back to one it does not.
        squid = f"127.0.0.1:{self.squid.port}"
        self.settings(connection_settings(DIRECT | FIXED_PROXY, proxy=squid, bypass="127.0.0.1"))
        away = f"http://localhost:{self.plain.port}/r/away"
        exempt = f"http://127.0.0.1:{self.plain.port}/r/exempt"
        final = f"http://localhost:{self.plain.port}/r/final"
        self.plain.route("/r/away", Reply(302, b"", {"Location": exempt}))
        self.plain.route("/r/exempt", Reply(302, b"", {"Location": final}))
        self.plain.route("/r/final", Reply(200, b"statement"))
        self.server.json_route("/api/v1/getbankstatements", [
            {"format": "pdf", "downloadLink": away}])
        before = len(self.squid.requests())
        trace = self.path("trace.txt")
        result = self.run_bridge(EPLATI, "-method", "GetBankStatements", "-o", "stm",
                                 "-username", "u", "-password", "p", "-companyId", "c",
                                 "-softwareId", "s", "-merDateFrom", "1", "-merDateTo", "2",
                                 env=self.env(WINEPREFIX=self.prefix, ACCBRIDGE_TRACE=trace))
        self.assertOutcome(result, f"Running {EPLATI} ")
        self.assertEqual(self.read("stm", "IZVOD_001.pdf"), b"statement")
        through_squid = self.squid.requests(before, expected=3)
        self.assertEqual([entry[:2] for entry in through_squid], [
            ("CONNECT", f"localhost:{self.server.port}"), ("GET", away), ("GET", final)])
        with open(trace) as text:
            self.assertIn(f"| redirects: 2 to {final}", text.read())

    def test_a_list_with_no_proxy_for_https_is_told_of(self):
        self.settings(connection_settings(DIRECT | FIXED_PROXY, proxy="socks=127.0.0.1:1080"))
        trace = self.path("trace.txt")
        result = self.receive(ACCBRIDGE_TRACE=trace)
        self.assertOutcome(result, f"Running {ERACUN} ")
        warning = ("no proxy for https URLs that this program can use in the Windows proxy"
                   " settings; connecting directly")
        self.assertEqual(result.stderr.decode(), f"accbridge: warning: {warning}\n")
        with open(trace) as text:
            self.assertIn(f"warning: {warning}\n", text.read())

    def test_a_script_that_never_answers_holds_the_run_up_for_seconds_only(self):
        silent = socket.socket()
        self.addCleanup(silent.close)
        silent.bind(("127.0.0.1", 0))
        silent.listen(16)  # connections are taken in, and never answered
        self.settings(connection_settings(DIRECT | SCRIPT, script=(
            f"http://127.0.0.1:{silent.getsockname()[1]}/proxy.pac")))
        links = [f"http://127.0.0.1:{self.plain.port}/s/{n}" for n in (1, 2, 3)]
        start = time.monotonic()
        requests = self.statements(*links)
        elapsed = time.monotonic() - start
        self.assertEqual([proxy for _, _, proxy in requests], ["none"] * 4)
        # Given up once for the run, not asked again for each of its requests.
        self.assertLess(elapsed, AUTO_CONFIG_DEADLINE + 10)

    def test_the_machine_wide_proxy_when_the_user_has_none(self):
        squid = f"127.0.0.1:{self.squid.port}"
        refusing = f"127.0.0.1:{unused_port()}"
        calls = f"{self.server.origin}/api/v1/getbankstatements"
        link = f"http://127.0.0.1:{self.plain.port}/s/1"
        self.addCleanup(self.machine, None)
        self.machine(machine_setting(squid, bypass="127.0.0.*"))
        self.settings(connection_settings(DIRECT))
        self.assertEqual(self.statements(link), [
            ("POST", calls, f"http://{squid} from the Windows machine-wide proxy setting"),
            ("GET", link, "none")])
        # The user's own fixed proxy comes first.
        self.machine(machine_setting(refusing))
        self.settings(connection_settings(DIRECT | FIXED_PROXY, proxy=squid))
        self.assertThroughSquid()
        # Without the machine-wide setting, http_proxy alone is no proxy for
        # https calls, even where WinHTTP's default falls back to it.
        self.machine(None)
        self.settings(connection_settings(DIRECT))
        self.assertEqual(self.statements(link, http_proxy=f"http://{squid}"), [
            ("POST", calls, "none"), ("GET", link, f"http://{squid} from http_proxy")])


if __name__ == "__main__":
    unittest.main()
