#!/usr/bin/env python3
"""A long run of zarnu-server under load (see run.sh). Prints the figures; exits 1 on any error.

Clients poll what the desktop client polls, on a beat BEAT_MS (the client's is 5 s; the soak
runs faster to load the server harder): the open chat's latest 80 messages and its tasks every
beat, the health every 3 beats, the chat list and the home every 4, the approvals every 6; each
sends a message every 5 beats and opens another chat every 30. Some also hold a live stream.
"""

import argparse
import http.client
import json
import socket
import os
import random
import statistics
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "lib"))
from workspace_api import Api, ApiFailure  # noqa: E402


class Tally:
    def __init__(self):
        self.lock = threading.Lock()
        self.latencies = []
        self.errors = []
        self.stream_events = 0

    def note(self, ms):
        with self.lock:
            self.latencies.append(ms)

    def error(self, what):
        with self.lock:
            self.errors.append(what)

    def reset(self):
        with self.lock:
            self.latencies, self.errors, self.stream_events = [], [], 0


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def poller(api, tally, stop, beat, chats, project, rng):
    chat = rng.choice(chats)

    def get(path, method="GET", body=None):
        start = time.monotonic()
        try:
            status, data = api.raw(method, path, None if body is None else json.dumps(body).encode())
        except ApiFailure as e:
            tally.error(str(e))
            return
        tally.note((time.monotonic() - start) * 1000)
        if status >= 300:
            tally.error(f"{method} {path}: {status} {data[:200]!r}")

    n = 0
    next_at = time.monotonic() + rng.uniform(0, beat)  # clients do not all start on one beat
    while not stop.is_set():
        if stop.wait(max(0.0, next_at - time.monotonic())):
            break
        next_at += beat
        n += 1
        if n % 30 == 0:
            chat = rng.choice(chats)
        get(f"/workspace/sessions/{chat}/events?limit=80")
        get(f"/workspace/sessions/{chat}/tasks?limit=30&order=desc")
        if n % 3 == 0:
            get("/health")
        if n % 4 == 0:
            get("/workspace/sessions?limit=80&slim=true&withTotal=true")
            get("/workspace/home")
        if n % 6 == 0:
            get(f"/workspace/projects/{project}/action-approvals")
        if n % 5 == 0:
            get("/workspace/tasks", "POST", {"sessionId": chat, "inputText": f"Soak message {n}"})
    api.close()


def streamer(api, tally, stop, sockets):
    """Holds a live stream; reconnects (from its last id) if it ends before the soak does. The
    main thread shuts the sockets in `sockets` down to end the streams."""
    last_id = None
    while not stop.is_set():
        conn = None
        try:
            conn = api._connection()
            headers = {"Authorization": "Bearer " + api.token, "Accept": "text/event-stream"}
            if last_id:
                headers["Last-Event-ID"] = last_id
            conn.request("GET", "/workspace/stream", headers=headers)
            with tally.lock:
                sockets.append(conn.sock)
            if stop.is_set():
                break
            answer = conn.getresponse()
            if answer.status != 200:
                tally.error(f"stream: {answer.status}")
                return
            for line in iter(answer.readline, b""):
                if line.startswith(b"id:"):
                    last_id = line[3:].strip().decode()
                    with tally.lock:
                        tally.stream_events += 1
            if not stop.is_set():
                tally.error("stream ended by the server")
        except (OSError, ValueError, ApiFailure, http.client.HTTPException) as e:
            if not stop.is_set():
                tally.error(f"stream: {e}")
                stop.wait(1)
        finally:
            api.close()


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * p / 100))] if ordered else float("nan")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--server", required=True)
    ap.add_argument("--server-pid", type=int, required=True)
    ap.add_argument("--db", required=True)
    ap.add_argument("--users", type=int, required=True)
    ap.add_argument("--password", required=True)
    ap.add_argument("--clients", type=int, default=20)
    ap.add_argument("--streams", type=int, default=10)
    ap.add_argument("--seconds", type=float, default=600)
    ap.add_argument("--warm-up", type=float, default=60)
    ap.add_argument("--beat-ms", type=int, default=1000)
    ap.add_argument("--memory-budget", type=float, default=10.0, help="RSS growth allowed, %% (negative: not checked)")
    args = ap.parse_args()

    users = []
    for u in range(1, args.users + 1):
        api = Api(args.server)
        data = api.call("POST", "/auth/login", {"email": f"soak{u}@example.test", "password": args.password})
        api.token, api.csrf = data["token"], data["csrfToken"]
        project = api.call("GET", "/workspace/bootstrap")["currentProjectId"]
        chats = [s["id"] for s in api.call("GET", "/workspace/sessions?limit=500")["items"]]
        users.append((api.token, api.csrf, project, chats))
        api.close()

    tally = Tally()
    stop = threading.Event()
    rng = random.Random(7)
    threads = []
    sockets = []
    for i in range(args.clients):
        token, csrf, project, chats = users[i % len(users)]
        api = Api(args.server, token, csrf)
        threads.append(
            threading.Thread(
                target=poller, args=(api, tally, stop, args.beat_ms / 1000, chats, project, random.Random(rng.random()))
            )
        )
        if i < args.streams:
            threads.append(threading.Thread(target=streamer, args=(Api(args.server, token, csrf), tally, stop, sockets)))
    for t in threads:
        t.start()

    try:
        stop.wait(args.warm_up)
        warm_errors = list(tally.errors)
        tally.reset()
        rss_start = rss_kib(args.server_pid)
        samples = [rss_start]
        began = time.monotonic()
        # The memory once a minute, to tell a leak (steady growth) from caches filling (a plateau).
        while not stop.wait(max(0.0, min(60.0, began + args.seconds - time.monotonic()))):
            samples.append(rss_kib(args.server_pid))
            if time.monotonic() >= began + args.seconds:
                break
        elapsed = time.monotonic() - began
        rss_end = samples[-1]
    finally:
        stop.set()
        with tally.lock:
            for sock in sockets:
                try:
                    sock.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass  # already closed
        for t in threads:
            t.join()

    with tally.lock:
        latencies, errors, events = list(tally.latencies), warm_errors + tally.errors, tally.stream_events
    db_bytes = sum(os.path.getsize(args.db + s) for s in ("", "-wal") if os.path.exists(args.db + s))
    growth = (rss_end - rss_start) * 100.0 / rss_start
    print(f"soak: {args.clients} clients ({args.streams} holding live streams) over {elapsed:.0f} s, beat {args.beat_ms} ms")
    print(
        f"soak: {len(latencies) / elapsed:.1f} requests/s, latency p50 {statistics.median(latencies):.1f} ms, "
        f"p99 {percentile(latencies, 99):.1f} ms, {events} live notices read"
    )
    budget = f"budget +{args.memory_budget:g} %" if args.memory_budget >= 0 else "not checked"
    print(
        f"soak: server memory {rss_start / 1024:.1f} MiB after warm-up, {rss_end / 1024:.1f} MiB at the end "
        f"({growth:+.1f} %, {budget})"
    )
    print("soak: server memory each minute (MiB): " + " ".join(f"{k / 1024:.1f}" for k in samples))
    print(f"soak: database {db_bytes / 1048576:.1f} MiB at the end")
    print(f"soak: {len(errors)} errors")
    for e in errors[:20]:
        print("  " + e)
    failed = bool(errors) or (args.memory_budget >= 0 and growth > args.memory_budget)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
