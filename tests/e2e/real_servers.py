"""Debian's nginx and squid, started for a test class on loopback ports of
their own, with the test CA's certificates. scripts/install-deps.sh installs
both; each runs in the foreground as a child of the test process, with its
configuration, logs and state in a scratch folder.

Run as root (as in CI), both hand their work to an unprivileged user (nginx's
workers, squid as a whole), so the scratch folder is opened to everyone."""

import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

from harness import certificates, unused_port

NGINX = "/usr/sbin/nginx"
SQUID = "/usr/sbin/squid"
SQUID_HELPERS = "/usr/lib/squid"


def _wait_for_port(port, process, name, log):
    """Until the server accepts connections; a server that exits or never
    listens fails the test with its own log."""
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        if process.poll() is not None:
            break
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return
        except OSError:
            time.sleep(0.1)
    process.kill()
    process.wait()
    text = open(log, errors="replace").read() if os.path.exists(log) else ""
    raise RuntimeError(f"{name} did not start on port {port}:\n{text}")


class _Daemon:
    def __init__(self, prefix):
        self.dir = tempfile.mkdtemp(prefix=prefix)
        os.chmod(self.dir, 0o777)
        self.process = None

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, text, mode=0o644):
        with open(self.path(name), "w") as f:
            f.write(text)
        os.chmod(self.path(name), mode)
        return self.path(name)

    def log_lines(self, name):
        try:
            with open(self.path(name), errors="replace") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def close(self):
        if self.process is not None and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.dir, True)


class Nginx(_Daemon):
    """nginx serving files from its folder over HTTPS with HTTP/2 and gzip on.
    A POST to a file is answered with the file (error_page turns nginx's 405
    into the file), before nginx has read the request body, which is what
    makes an HTTP/2 stream end with a "no error" reset."""

    def __init__(self, files, locations=""):
        """`locations` is more of the server block, as nginx configuration."""
        super().__init__("accbridge-nginx-")
        certs = certificates()
        self.port = unused_port()
        self.origin = f"https://localhost:{self.port}"
        www = self.path("www")
        for name, data in files.items():
            target = os.path.join(www, name.lstrip("/"))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as f:
                f.write(data)
        for folder, _, names in os.walk(www):
            os.chmod(folder, 0o755)
            for name in names:
                os.chmod(os.path.join(folder, name), 0o644)
        shutil.copy(certs.server_cert, self.path("cert.pem"))
        shutil.copy(certs.server_key, self.path("key.pem"))
        os.chmod(self.path("key.pem"), 0o644)
        user = "user nobody nogroup;" if os.geteuid() == 0 else ""
        d = self.dir
        self.write("nginx.conf", f"""
{user}
daemon off;
worker_processes 1;
pid {d}/nginx.pid;
error_log {d}/error.log warn;
events {{ worker_connections 64; }}
http {{
  log_format line '$status $body_bytes_sent $request_length $request';
  access_log {d}/access.log line;
  client_body_temp_path {d}/client_body;
  proxy_temp_path {d}/proxy;
  fastcgi_temp_path {d}/fastcgi;
  uwsgi_temp_path {d}/uwsgi;
  scgi_temp_path {d}/scgi;
  default_type application/json;
  charset utf-8;
  charset_types application/json text/plain;
  gzip on;
  gzip_min_length 1;
  gzip_types *;
  server {{
    listen 127.0.0.1:{self.port} ssl http2;
    server_name localhost;
    ssl_certificate {d}/cert.pem;
    ssl_certificate_key {d}/key.pem;
    root {d}/www;
    location / {{ error_page 405 =200 $uri; }}
{locations}
  }}
}}
""")
        self.process = subprocess.Popen(
            [NGINX, "-p", d, "-c", self.path("nginx.conf"), "-e", self.path("error.log")],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _wait_for_port(self.port, self.process, "nginx", self.path("error.log"))

    def requests(self):
        """The access log as (method, URI, protocol, status, body bytes sent,
        request length), the method as the client sent it."""
        entries = []
        for line in self.log_lines("access.log"):
            status, sent, length, request = line.split(" ", 3)
            method, uri, protocol = request.split(" ")
            entries.append((method, uri, protocol, int(status), int(sent), int(length)))
        return entries


class Squid(_Daemon):
    """A squid forward proxy on a port of its own, plain or (https=True) TLS
    with the test CA's localhost certificate or the one given. login: None
    (anyone on loopback), "basic" (the users in `users`) or "ntlm" (squid's fake NTLM
    helper, which takes any user and password and logs the user name). A
    request whose path starts with /refused is refused with squid's 403
    page. The access log has one line per request: method, URL, status,
    the user name squid authenticated (or -)."""

    def __init__(self, login=None, users=None, https=False, cert=None, key=None):
        super().__init__("accbridge-squid-")
        self.port = unused_port()
        # An https proxy is named as its certificate names it.
        self.address = (f"https://localhost:{self.port}" if https
                        else f"http://127.0.0.1:{self.port}")
        d = self.dir
        auth = ""
        if login == "basic":
            lines = []
            for user, password in (users or {}).items():
                hashed = subprocess.run(["openssl", "passwd", "-apr1", password], check=True,
                                        capture_output=True, text=True).stdout.strip()
                lines.append(f"{user}:{hashed}\n")
            passwd = self.write("passwd", "".join(lines))
            auth = (f"auth_param basic program {SQUID_HELPERS}/basic_ncsa_auth {passwd}\n"
                    "auth_param basic realm accbridge test\n")
        elif login == "ntlm":
            auth = (f"auth_param ntlm program {SQUID_HELPERS}/ntlm_fake_auth\n"
                    "auth_param ntlm children 2\n")
        access = ("acl login proxy_auth REQUIRED\nhttp_access allow loopback login\n"
                  if login else "http_access allow loopback\n")
        listen = f"http_port 127.0.0.1:{self.port}"
        if https:
            certs = certificates()
            shutil.copy(cert or certs.server_cert, self.path("cert.pem"))
            shutil.copy(key or certs.server_key, self.path("key.pem"))
            os.chmod(self.path("key.pem"), 0o644)
            listen = (f"https_port 127.0.0.1:{self.port} tls-cert={d}/cert.pem "
                      f"tls-key={d}/key.pem")
        self.write("squid.conf", f"""
{listen}
pid_filename none
cache_log {d}/cache.log
logformat line %rm %ru %>Hs %un
access_log stdio:{d}/access.log line
cache deny all
cache_mem 8 MB
coredump_dir {d}
shutdown_lifetime 0 seconds
visible_hostname accbridge-test
{auth}
acl loopback src 127.0.0.1
acl refused urlpath_regex ^/refused
http_access deny refused
{access}
http_access deny all
""")
        self.process = subprocess.Popen(
            [SQUID, "-N", "-f", self.path("squid.conf")],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _wait_for_port(self.port, self.process, "squid", self.path("cache.log"))

    def requests(self, since=0, expected=0, until=None):
        """The access log from entry `since` on as (method, URL, status,
        user), without the connections that only checked whether squid was
        up. Squid logs a tunnel when it closes, which may be after the client
        has exited: with `expected` (a count) or `until` (a test of the
        entries), waits up to 20 s for them."""
        deadline = time.monotonic() + 20
        while True:
            entries = [tuple(line.split(" ")) for line in self.log_lines("access.log")]
            entries = [(method, url, int(status), user) for method, url, status, user in entries
                       if method != "-"][since:]
            done = len(entries) >= expected and (until is None or until(entries))
            if done or time.monotonic() > deadline:
                return entries
            time.sleep(0.05)
