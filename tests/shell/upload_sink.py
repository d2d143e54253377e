#!/usr/bin/env python3
"""A slow upload endpoint for the shell's upload scenario: reads each request's body at no more
than RATE bytes a second (so an upload lasts long enough to watch and cancel), answers
{"success": true, "id": "sink-N"}, and logs one line per request to stdout:
    <file name> <body bytes read> complete|cut
Prints its port on stderr's first line.  usage: upload_sink.py RATE"""

import re
import socket
import sys
import threading
import time

CHUNK = 64 * 1024


def serve(connection, rate, counter, lock):
    pending = b""
    with connection:
        while True:
            while b"\r\n\r\n" not in pending:
                chunk = connection.recv(CHUNK)
                if not chunk:
                    return
                pending += chunk
            head, _, pending = pending.partition(b"\r\n\r\n")
            length = 0
            for line in head.split(b"\r\n")[1:]:
                name, _, value = line.partition(b":")
                if name.strip().lower() == b"content-length":
                    length = int(value.strip())
            start, received, started = bytearray(pending[:4096]), len(pending), time.monotonic()
            pending = b""
            while received < length:
                chunk = connection.recv(min(CHUNK, length - received))
                if not chunk:
                    break
                received += len(chunk)
                if len(start) < 4096:
                    start += chunk[: 4096 - len(start)]
                # Hold back until the bytes so far fit the rate.
                ahead = received / rate - (time.monotonic() - started)
                if ahead > 0:
                    time.sleep(ahead)
            found = re.search(rb'filename="([^"]*)"', bytes(start))
            name = found.group(1).decode() if found else "?"
            complete = received >= length
            with lock:
                counter[0] += 1
                number = counter[0]
                print(name, received, "complete" if complete else "cut", flush=True)
            if not complete:
                return
            answer = b'{"success":true,"id":"sink-%d"}' % number
            connection.sendall(
                b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n" % len(answer)
                + answer
            )


def main():
    rate = float(sys.argv[1])
    listener = socket.socket()
    # A small receive buffer, so what the client counts as sent is close to what was read.
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 64 * 1024)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print(listener.getsockname()[1], file=sys.stderr, flush=True)
    counter, lock = [0], threading.Lock()
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection, rate, counter, lock), daemon=True).start()


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
