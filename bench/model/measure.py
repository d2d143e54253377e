#!/usr/bin/python3
"""One model-streaming measurement per round against a running zarnu-server and stand-in.

For each round: posts a chat message, then polls the server's database file (read-only, so the
polling costs the server nothing) until the reply event holds its first word and until it is
complete; the stand-in tells when it wrote its first and last word (steady clock, the same
CLOCK_MONOTONIC as time.monotonic_ns). The server's CPU is its threads' run time
(/proc/PID/task/*/schedstat) from the message to the stored end. The baseline reads the same
stream with `curl -N` (its CPU less what starting curl for a small request costs). Prints one line per round and the medians with the target.
"""

import argparse
import json
import os
import sqlite3
import statistics
import subprocess
import time
import urllib.request


def call(method, url, body=None, headers=None):
    data = json.dumps(body).encode() if body is not None else None
    request = urllib.request.Request(url, data=data, method=method, headers=headers or {})
    if data is not None:
        request.add_header("Content-Type", "application/json")
    with urllib.request.urlopen(request, timeout=30) as answer:
        text = answer.read()
    return json.loads(text) if text else None


def cpu_ns(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total


def last_request(standin):
    return call("GET", f"{standin}/_standin/requests")[-1]


def reply_of(db, session, task):
    rows = db.execute(
        "SELECT body FROM docs WHERE kind = 'event' AND parent = ? ORDER BY seq DESC LIMIT 8", (session,)
    ).fetchall()
    for (body,) in rows:
        event = json.loads(body)
        if event.get("taskId") == task and event.get("eventType") == "AI_MESSAGE":
            return event
    return None


def server_round(args, auth, session, db, expected):
    before = cpu_ns(args.server_pid)
    task = call("POST", f"{args.server}/workspace/tasks", {"sessionId": session, "inputText": "Write it out"}, auth)
    task_id = task["data"]["id"]
    first = done = None
    deadline = time.monotonic() + 120
    while done is None and time.monotonic() < deadline:
        event = reply_of(db, session, task_id)
        now = time.monotonic_ns()
        if event and first is None and event.get("body"):
            first = now
        if event and not event.get("streaming") and event.get("body") == expected:
            done = now
            break
        time.sleep(0.0005)
    if done is None:
        raise SystemExit("model bench: the reply was not stored within 120 s")
    time.sleep(0.2)  # the task's last steps finish after the reply is complete
    spent = cpu_ns(args.server_pid) - before
    sent = last_request(args.standin)
    return (first - sent["firstWordNs"]) / 1e6, (done - sent["lastWordNs"]) / 1e6, spent / args.words / 1e3


def curl_cpu_us(command):
    """Runs curl to the end; its CPU time in microseconds."""
    curl = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, _, usage = os.wait4(curl.pid, 0)
    return (usage.ru_utime + usage.ru_stime) * 1e6


def curl_round(args):
    # What starting curl and one small request cost, taken off the stream's figure.
    start_cost = curl_cpu_us(["curl", "-s", f"{args.standin}/v1/models"])
    body = json.dumps({"model": "standin-model", "stream": True, "messages": [{"role": "user", "content": "Go"}]})
    curl = subprocess.Popen(
        ["curl", "-sN", "-H", "Content-Type: application/json", "-d", body, f"{args.standin}/v1/chat/completions"],
        stdout=subprocess.PIPE,
    )
    first = None
    for line in curl.stdout:
        if first is None and b'"content":"word' in line:
            first = time.monotonic_ns()
    _, _, usage = os.wait4(curl.pid, 0)
    sent = last_request(args.standin)
    cpu_us = (usage.ru_utime + usage.ru_stime) * 1e6 - start_cost
    return (first - sent["firstWordNs"]) / 1e6, max(cpu_us, 1.0) / args.words


def main():
    p = argparse.ArgumentParser()
    for name in ("--server", "--standin", "--db", "--phone", "--code"):
        p.add_argument(name, required=True)
    for name in ("--server-pid", "--rounds", "--words", "--pace-ms"):
        p.add_argument(name, type=int, required=True)
    args = p.parse_args()

    login = call("POST", f"{args.server}/auth/login", {"phone": args.phone, "code": args.code, "acceptTerms": True})
    auth = {"Authorization": "Bearer " + login["data"]["token"], "X-CSRF-Token": login["data"]["csrfToken"]}
    sessions = call("GET", f"{args.server}/workspace/sessions?limit=1", None, auth)["data"]["items"]
    session = sessions[0]["id"]
    expected = " ".join(f"word{i}" for i in range(1, args.words + 1))
    db = sqlite3.connect(f"file:{args.db}?mode=ro", uri=True, isolation_level=None)

    server_round(args, auth, session, db, expected)  # warm-up: connections, caches, the first page of the database
    firsts, ends, cpus, curl_firsts, curl_cpus = [], [], [], [], []
    for i in range(1, args.rounds + 1):
        first, end, cpu = server_round(args, auth, session, db, expected)
        curl_first, curl_cpu = curl_round(args)
        firsts.append(first), ends.append(end), cpus.append(cpu)
        curl_firsts.append(curl_first), curl_cpus.append(curl_cpu)
        print(
            f"round {i}: first word stored after {first:.2f} ms (curl read it after {curl_first:.2f} ms), "
            f"complete {end:.2f} ms after the last word, server CPU {cpu:.1f} us/word (curl {curl_cpu:.1f})"
        )
    med = statistics.median
    print(
        f"model stream ({args.words} words, {args.pace_ms} ms apart): first word stored {med(firsts):.2f} ms after "
        f"the stand-in wrote it (curl -N read it after {med(curl_firsts):.2f} ms)"
    )
    print(f"model stream: stored reply complete {med(ends):.2f} ms after the last word (target <= 50 ms)")
    print(
        f"model stream: server CPU {med(cpus):.1f} us per streamed word, {med(cpus) / med(curl_cpus):.1f}x "
        f"curl -N's {med(curl_cpus):.1f} us reading the same stream"
    )


if __name__ == "__main__":
    main()
