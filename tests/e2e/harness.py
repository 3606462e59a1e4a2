"""End-to-end harness: runs the real accbridge binary as its caller does, against
a local HTTPS server whose certificates come from a test CA made at test time.

The binary comes from ACCBRIDGE_TEST_BINARY; ACCBRIDGE_TEST_EMULATOR, when set,
is a command put in front of it (the Windows build runs under wine).
"""

import atexit
import http.server
import json
import os
import re
import shlex
import shutil
import socket
import ssl
import subprocess
import tempfile
import threading
import unittest
from dataclasses import dataclass, field

_CERTS = None


class Certificates:
    """A trusted CA with a localhost server certificate, plus an untrusted CA
    with its own localhost certificate, made once per test process."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="accbridge-certs-")
        atexit.register(shutil.rmtree, self.dir, True)
        self.ca = self._make_ca("trusted")
        self.server_cert, self.server_key = self._make_leaf("trusted", "localhost")
        self.untrusted_ca = self._make_ca("untrusted")
        self.untrusted_cert, self.untrusted_key = self._make_leaf("untrusted", "localhost")
        self.wrong_host_cert, self.wrong_host_key = self._make_leaf("trusted", "elsewhere.test")
        self.expired_cert, self.expired_key = self._make_expired_leaf("trusted", "localhost")

    def _openssl(self, *args):
        subprocess.run(["openssl", *args], check=True, cwd=self.dir,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def _make_ca(self, name):
        self._openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                      "-keyout", f"{name}-ca.key", "-out", f"{name}-ca.pem",
                      "-subj", f"/CN=accbridge test {name} CA",
                      "-addext", "basicConstraints=critical,CA:TRUE",
                      "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        return os.path.join(self.dir, f"{name}-ca.pem")

    def _make_leaf(self, ca, host):
        stem = f"{ca}-{host}"
        self._openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", f"{stem}.key",
                      "-out", f"{stem}.csr", "-subj", f"/CN={host}")
        with open(os.path.join(self.dir, f"{stem}.ext"), "w") as ext:
            ext.write(f"subjectAltName=DNS:{host}\nbasicConstraints=CA:FALSE\n"
                      "extendedKeyUsage=serverAuth\n")
        self._openssl("x509", "-req", "-in", f"{stem}.csr", "-CA", f"{ca}-ca.pem",
                      "-CAkey", f"{ca}-ca.key", "-CAcreateserial", "-days", "2",
                      "-extfile", f"{stem}.ext", "-out", f"{stem}.pem")
        return os.path.join(self.dir, f"{stem}.pem"), os.path.join(self.dir, f"{stem}.key")

    def _make_expired_leaf(self, ca, host):
        """A certificate of the CA for the host that was valid for one day in
        2020. `openssl x509` cannot date a certificate back; `openssl ca` can."""
        stem = f"{ca}-{host}-expired"
        self._openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", f"{stem}.key",
                      "-out", f"{stem}.csr", "-subj", f"/CN={host}")
        with open(os.path.join(self.dir, f"{stem}.ext"), "w") as ext:
            ext.write(f"subjectAltName=DNS:{host}\nbasicConstraints=CA:FALSE\n"
                      "extendedKeyUsage=serverAuth\n")
        with open(os.path.join(self.dir, f"{stem}.cnf"), "w") as cnf:
            cnf.write(f"[ca]\ndefault_ca = backdated\n[backdated]\ndatabase = {stem}.index\n"
                      f"new_certs_dir = .\nserial = {stem}.serial\ndefault_md = sha256\n"
                      "policy = any\n[any]\ncommonName = supplied\n")
        open(os.path.join(self.dir, f"{stem}.index"), "w").close()
        with open(os.path.join(self.dir, f"{stem}.serial"), "w") as serial:
            serial.write("1000\n")
        self._openssl("ca", "-batch", "-config", f"{stem}.cnf", "-cert", f"{ca}-ca.pem",
                      "-keyfile", f"{ca}-ca.key", "-in", f"{stem}.csr", "-out", f"{stem}.pem",
                      "-startdate", "20200101000000Z", "-enddate", "20200102000000Z",
                      "-extfile", f"{stem}.ext", "-notext")
        return os.path.join(self.dir, f"{stem}.pem"), os.path.join(self.dir, f"{stem}.key")


def certificates():
    global _CERTS
    if _CERTS is None:
        _CERTS = Certificates()
    return _CERTS


@dataclass
class Reply:
    status: int = 200
    body: bytes = b""
    headers: dict = field(default_factory=dict)


@dataclass
class Received:
    method: str
    path: str
    headers: list  # (name, value) pairs in the order sent
    body: bytes

    def header(self, name):
        for key, value in self.headers:
            if key.lower() == name.lower():
                return value
        return None

    def json(self):
        # object_pairs_hook keeps member order and duplicates for the asserts
        return json.loads(self.body.decode("utf-8"), object_pairs_hook=list)


def cut_short(start, promised=100000):
    """A route that declares a body of `promised` bytes, sends only `start`,
    and drops the connection."""
    def reply(handler, received):
        handler.send_response(200)
        handler.send_header("Content-Length", str(promised))
        handler.end_headers()
        handler.wfile.write(start)
        handler.wfile.flush()
        handler.close_connection = True
    return reply


def framed(body, headers=None, length=None, chunked=False, status=200):
    """A route that sends exactly these headers and body bytes, framed by a
    Content-Length of `length` (which need not be the body's), by chunks (the
    last, empty one included), or, with neither, by closing the connection;
    the connection is closed cleanly in every case."""
    def reply(handler, received):
        handler.send_response(status)
        for name, value in (headers or {}).items():
            handler.send_header(name, value)
        if length is not None:
            handler.send_header("Content-Length", str(length))
        if chunked:
            handler.send_header("Transfer-Encoding", "chunked")
        handler.end_headers()
        if chunked:
            for at in range(0, len(body), 4096):
                piece = body[at:at + 4096]
                handler.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            handler.wfile.write(b"0\r\n\r\n")
        else:
            handler.wfile.write(body)
        handler.wfile.flush()
        close_cleanly(handler)
    return reply


def close_cleanly(handler):
    """Ends the connection as a server that believes it is done: TLS says
    close_notify before the socket closes. Without it Schannel (the Windows
    build) refuses every body framed by the close, cut or not, and a test of
    such a body would show only that."""
    handler.close_connection = True
    unwrap = getattr(handler.connection, "unwrap", None)
    if unwrap is None:
        return
    handler.connection.settimeout(5)
    try:
        unwrap()
    except (OSError, ValueError):
        pass  # the client closed first


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def _serve(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        received = Received(self.command, self.path, list(self.headers.items()), body)
        server = self.server
        with server.lock:
            server.received.append(received)
            route = server.routes.get(self.path)
            if isinstance(route, list):
                reply = route.pop(0) if len(route) > 1 else route[0]
            else:
                reply = route
        if reply is None:
            reply = Reply(404, b"no route")
        if callable(reply):
            reply(self, received)
            return
        self.send_response(reply.status)
        headers = {"Content-Length": str(len(reply.body)), **reply.headers}
        for name, value in headers.items():
            if value is not None:
                self.send_header(name, value)
        self.end_headers()
        self.wfile.write(reply.body)

    do_GET = _serve
    do_POST = _serve


class _Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    ssl_context = None

    def finish_request(self, request, client_address):
        # The TLS handshake runs in the connection's own thread, so a client
        # that stops half-way through it cannot hold up the other connections.
        if self.ssl_context is None:
            super().finish_request(request, client_address)
            return
        with self.ssl_context.wrap_socket(request, server_side=True) as tls:
            super().finish_request(tls, client_address)

    def handle_error(self, request, client_address):
        pass  # a client that drops a connection is part of some tests


class _Server6(_Server):
    address_family = socket.AF_INET6


class HttpsServer:
    """A local HTTPS server on an ephemeral port. Routes map a request path
    (with query) to a Reply, a list of Replies (served in turn, the last one
    repeating), or a callable(handler, received) that answers by itself.
    A host with a ":" is an IPv6 address, named by it in the origin."""

    def __init__(self, cert=None, key=None, plain=False, host="127.0.0.1"):
        certs = certificates()
        self.server = (_Server6 if ":" in host else _Server)((host, 0), _Handler)
        self.server.routes = {}
        self.server.received = []
        self.server.lock = threading.Lock()
        if not plain:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(cert or certs.server_cert, key or certs.server_key)
            self.server.ssl_context = context
        self.port = self.server.server_address[1]
        name = f"[{host}]" if ":" in host else "localhost"
        self.origin = f"{'http' if plain else 'https'}://{name}:{self.port}"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def route(self, path, reply):
        with self.server.lock:
            self.server.routes[path] = reply

    def json_route(self, path, value, status=200):
        self.route(path, Reply(status, json.dumps(value).encode(),
                               {"Content-Type": "application/json; charset=utf-8"}))

    @property
    def received(self):
        with self.server.lock:
            return list(self.server.received)

    def reset(self):
        with self.server.lock:
            self.server.routes.clear()
            self.server.received.clear()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


# A sanitizer build (ACCBRIDGE_SANITIZE) reports through these; a report
# fails the test even where the run's exit status is not checked. The exit
# status 86 keeps a report apart from the general failure path's 1.
SANITIZER_OPTIONS = {
    "ASAN_OPTIONS": "detect_leaks=1:exitcode=86:strict_string_checks=1:"
                    "detect_stack_use_after_return=1:check_initialization_order=1",
    "LSAN_OPTIONS": "exitcode=86",
    "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1:exitcode=86",
}
SANITIZER_REPORT = re.compile(
    rb"ERROR: (?:AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer)"
    rb"|SUMMARY: \w+Sanitizer|runtime error: ")


def sanitized_build():
    """True when the suites drive a build with AddressSanitizer."""
    return os.environ.get("ACCBRIDGE_TEST_SANITIZED", "") not in ("", "0", "OFF")


@dataclass
class Result:
    stdout: bytes
    stderr: bytes
    returncode: int


def binary_command():
    binary = os.environ.get("ACCBRIDGE_TEST_BINARY")
    if not binary:
        raise RuntimeError("ACCBRIDGE_TEST_BINARY is not set")
    emulator = shlex.split(os.environ.get("ACCBRIDGE_TEST_EMULATOR", ""))
    return emulator + [binary]


def running_under_emulator():
    return bool(os.environ.get("ACCBRIDGE_TEST_EMULATOR", "").strip())


def emulator_failed_to_start(completed):
    """Wine now and then cannot map its shared data at the fixed address it
    needs, when a randomly placed library took it first; the program never
    ran, so the run is simply made again. scripts/test-windows.sh lets wine
    print that one message."""
    return (running_under_emulator() and completed.returncode == 1 and not completed.stdout
            and b"failed to map the shared user data" in completed.stderr)


class E2ETestCase(unittest.TestCase):
    """Starts one HTTPS server per test class; each test gets a fresh routes
    table and a scratch folder (self.tmp)."""

    @classmethod
    def setUpClass(cls):
        cls.server = HttpsServer()

    @classmethod
    def tearDownClass(cls):
        cls.server.close()

    def setUp(self):
        self.server.reset()
        self.tmp = tempfile.mkdtemp(prefix="accbridge-e2e-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def path(self, *parts):
        return os.path.join(self.tmp, *parts)

    def env(self, **overrides):
        env = {key: value for key, value in os.environ.items()
               if key.lower() not in ("http_proxy", "https_proxy", "all_proxy", "no_proxy")}
        env.update({
            "ACCBRIDGE_CA_BUNDLE": certificates().ca,
            "ACCBRIDGE_ERACUN_ORIGIN": self.server.origin,
            "ACCBRIDGE_EPLATI_ORIGIN": self.server.origin,
            "ACCBRIDGE_VELMORA_ORIGIN": self.server.origin,
        })
        for name, value in SANITIZER_OPTIONS.items():
            env.setdefault(name, value)
        env.update(overrides)
        return env

    def run_bridge(self, *args, env=None, cwd=None, timeout=120, binary=None):
        """`binary` runs another copy of the program (emulated as the suite's)."""
        command = binary_command()
        if binary:
            command[-1] = binary
        for _ in range(3):
            completed = subprocess.run(command + list(args), capture_output=True,
                                       env=env or self.env(), cwd=cwd or self.tmp,
                                       timeout=timeout)
            if not emulator_failed_to_start(completed):
                break
        self.assertNoSanitizerReport(completed.stderr)
        return Result(completed.stdout, completed.stderr, completed.returncode)

    def assertNoSanitizerReport(self, stderr):
        if SANITIZER_REPORT.search(stderr):
            self.fail("sanitizer report:\n" + stderr.decode(errors="replace"))

    def read(self, *parts):
        with open(self.path(*parts), "rb") as f:
            return f.read()

    def write(self, name, data):
        path = self.path(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
        return path

    def assertOutcome(self, result, *lines, returncode=0):
        """Exact stdout (each line ending in CR LF) and exit status."""
        expected = b"".join(line.encode("ascii") + b"\r\n" for line in lines)
        self.assertEqual(result.stdout, expected, result.stderr.decode(errors="replace"))
        self.assertEqual(result.returncode, returncode, result.stderr.decode(errors="replace"))

    def assertGeneralFailure(self, result, service):
        """The general failure path: the Running line only, a diagnostic, status 1."""
        self.assertEqual(result.stdout, f"Running {service} \r\n".encode("ascii"))
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stderr.strip(), "a diagnostic is expected on stderr")


def unused_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]
