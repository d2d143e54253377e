"""A small client of zarnu-server for the crash test and the soak (Python standard library only)."""

import http.client
import json
import os
import re
import subprocess
import threading
import urllib.parse

QA_PHONE = "15550000000"
QA_CODE = "246810"


class ApiFailure(Exception):
    """A request that got no success answer (refused, or the connection broke)."""


class Api:
    """One signed-in user. Keeps one connection per thread; a broken one is opened again."""

    def __init__(self, base, token="", csrf="", timeout=15):
        self.base = base
        self.token = token
        self.csrf = csrf
        self.timeout = timeout
        self._local = threading.local()

    def _connection(self):
        conn = getattr(self._local, "conn", None)
        if conn is None:
            parts = urllib.parse.urlsplit(self.base)
            conn = http.client.HTTPConnection(parts.hostname, parts.port, timeout=self.timeout)
            self._local.conn = conn
        return conn

    def close(self):
        conn = getattr(self._local, "conn", None)
        if conn is not None:
            conn.close()
            self._local.conn = None

    def raw(self, method, path, body=None, content_type="application/json"):
        """Sends one request; answers (status, bytes). Raises ApiFailure when the connection breaks."""
        headers = {}
        if self.token:
            headers["Authorization"] = "Bearer " + self.token
        if method != "GET" and self.csrf:
            headers["X-CSRF-Token"] = self.csrf
        if body is not None:
            headers["Content-Type"] = content_type
        # A kept connection the server has closed meanwhile fails at once: a read is sent again on
        # a new one (a write is not, so that it is never made twice).
        for attempt in (1, 2):
            reused = getattr(self._local, "conn", None) is not None
            try:
                conn = self._connection()
                conn.request(method, path, body=body, headers=headers)
                answer = conn.getresponse()
                data = answer.read()
                if answer.getheader("Connection", "").lower() == "close":
                    self.close()
                return answer.status, data
            except (OSError, http.client.HTTPException) as e:
                self.close()
                stale = isinstance(e, (http.client.RemoteDisconnected, BrokenPipeError, ConnectionResetError))
                if attempt == 1 and reused and stale and method == "GET":
                    continue
                raise ApiFailure(f"{method} {path}: {e}") from e

    def call(self, method, path, body=None):
        """A JSON request that must succeed: answers its `data`."""
        status, data = self.raw(method, path, None if body is None else json.dumps(body).encode())
        try:
            envelope = json.loads(data)
        except ValueError as e:
            raise ApiFailure(f"{method} {path}: {status} not JSON") from e
        if status >= 300 or not envelope.get("success"):
            raise ApiFailure(f"{method} {path}: {status} {envelope.get('error')} {envelope.get('message')}")
        return envelope["data"]

    def login_qa(self):
        data = self.call("POST", "/auth/login", {"phone": QA_PHONE, "code": QA_CODE})
        self.token, self.csrf = data["token"], data["csrfToken"]

    def upload(self, fields, name, content):
        """A multipart upload of `content` as the part "file" plus text `fields`."""
        boundary = "zarnu" + os.urandom(12).hex()
        parts = []
        for key, value in fields.items():
            parts.append(f'--{boundary}\r\nContent-Disposition: form-data; name="{key}"\r\n\r\n{value}\r\n'.encode())
        parts.append(
            f'--{boundary}\r\nContent-Disposition: form-data; name="file"; filename="{name}"\r\n'
            "Content-Type: application/octet-stream\r\n\r\n".encode()
        )
        parts.append(content)
        parts.append(f"\r\n--{boundary}--\r\n".encode())
        status, data = self.raw(
            "POST", "/workspace/artifacts/upload", b"".join(parts), "multipart/form-data; boundary=" + boundary
        )
        envelope = json.loads(data) if data.startswith(b"{") else {}
        if status >= 300 or not envelope.get("success"):
            raise ApiFailure(f"upload: {status} {envelope.get('error')}")
        return envelope["data"]


def start_process(args, what):
    """Starts a server that prints `listening on http://HOST:PORT`; answers (process, address)."""
    process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = process.stdout.readline()
    found = re.search(r"http://[0-9.]+:[0-9]+", line)
    if not found:
        process.kill()
        process.wait()
        raise RuntimeError(f"{what} did not start: {line!r}")
    return process, found.group(0)
