#!/usr/bin/env python3
"""A local HTTP sink for the upload benchmark: reads each request's declared body, throws it
away, and answers {"id": "sink-N"}. Prints its port on the first line of stdout."""

import socket
import sys
import threading

BUFFER = 1 << 20


def serve(connection, counter):
    buffer = bytearray(BUFFER)
    view = memoryview(buffer)
    pending = b""
    with connection:
        while True:
            while b"\r\n\r\n" not in pending:
                chunk = connection.recv(65536)
                if not chunk:
                    return
                pending += chunk
            head, _, pending = pending.partition(b"\r\n\r\n")
            headers = {}
            for line in head.split(b"\r\n")[1:]:
                name, _, value = line.partition(b":")
                headers[name.strip().lower()] = value.strip()
            if "chunked" in headers.get(b"transfer-encoding", b"").decode():
                connection.sendall(b"HTTP/1.1 411 Length Required\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                return
            if headers.get(b"expect", b"").lower() == b"100-continue":
                connection.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
            left = int(headers.get(b"content-length", b"0")) - len(pending)
            pending = b""
            while left > 0:
                got = connection.recv_into(view, min(BUFFER, left))
                if got == 0:
                    return
                left -= got
            counter[0] += 1
            body = b'{"success":true,"id":"sink-%d"}' % counter[0]
            connection.sendall(
                b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n" % len(body) + body
            )


def main():
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print(listener.getsockname()[1], flush=True)
    counter = [0]
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection, counter), daemon=True).start()


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
