#!/usr/bin/env python3
"""Kills zarnu-server with SIGKILL at random moments of a busy workspace and checks what survives.

Each round starts the server on the same data folder, keeps it busy (messages, messages that ask
for approval, uploads, memory writes, approvals decided, a one-shot schedule and a schedule that
fires every minute, model answers streaming from the stand-in), kills it at a random moment and
then checks, with the server down: the database's integrity; every upload row has its bytes and
only whole ones; each schedule's fires match its record of them (so none fires twice for one time), a
one-shot fires once at most. After the restart: every write that got a
success answer is there, and every task that was queued or running when the server died finishes
(or ends FAILED saying the server restarted) within a bounded time.

    crash_driver.py --server BIN --standin BIN --data DIR [--rounds 50] [--seed N]
"""

import argparse
import hashlib
import json
import os
import random
import signal
import sqlite3
import sys
import threading
import time
from datetime import datetime, timedelta, timezone

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "lib"))
from workspace_api import Api, ApiFailure, start_process  # noqa: E402

UNFINISHED = ("QUEUED", "IN_PROGRESS")
SETTLE_SECONDS = 90
# Every round moves the server's clock a minute on, so the every-minute schedule is due again.
MINUTE = 60


class Ledger:
    """The writes that got a success answer, kept until they are checked."""

    def __init__(self):
        self.lock = threading.Lock()
        self.tasks = {}  # id -> input text
        self.uploads = {}  # id -> sha256 of the bytes
        self.memories = {}  # id -> content
        self.decisions = {}  # approval id -> status
        self.one_shots = {}  # schedule id -> fireAt (server time)
        self.checked = 0

    def add(self, table, key, value):
        with self.lock:
            getattr(self, table)[key] = value


class Busy:
    """Threads that keep one workspace busy until stopped."""

    def __init__(self, api, ledger, rng, project, sessions):
        self.api, self.ledger, self.project, self.sessions = api, ledger, project, sessions
        self.rng = random.Random(rng.random())
        self.stop = threading.Event()
        self.threads = []

    def start(self, count):
        for _ in range(count):
            t = threading.Thread(target=self.run, args=(random.Random(self.rng.random()),), daemon=True)
            t.start()
            self.threads.append(t)

    def finish(self):
        self.stop.set()
        for t in self.threads:
            t.join()
        self.threads.clear()

    def run(self, rng):
        ops = [self.message, self.message, self.confirmation, self.upload, self.memory, self.decide]
        while not self.stop.is_set():
            try:
                rng.choice(ops)(rng)
            except ApiFailure:
                time.sleep(0.05)  # the server is down or refused: the write was not acknowledged

    def message(self, rng, confirm=False):
        text = f"crash message {os.urandom(6).hex()}"
        body = {"sessionId": rng.choice(self.sessions), "inputText": text}
        if confirm:
            body["requireConfirmation"] = True
        task = self.api.call("POST", "/workspace/tasks", body)
        self.ledger.add("tasks", task["id"], text)

    def confirmation(self, rng):
        self.message(rng, confirm=True)

    def upload(self, rng):
        content = os.urandom(rng.choice([3_000, 200_000, 2_000_000]))
        fields = {"projectId": self.project, "sessionId": rng.choice(self.sessions)}
        artifact = self.api.upload(fields, f"crash-{os.urandom(4).hex()}.bin", content)
        self.ledger.add("uploads", artifact["id"], hashlib.sha256(content).hexdigest())

    def memory(self, rng):
        content = f"crash memory {os.urandom(6).hex()}"
        item = self.api.call("POST", f"/workspace/projects/{self.project}/memory-items", {"content": content})
        self.ledger.add("memories", item["id"], content)

    def decide(self, rng):
        path = f"/workspace/projects/{self.project}/action-approvals?status=PENDING"
        pending = self.api.call("GET", path)["items"]
        if not pending:
            return
        a = rng.choice(pending)
        verdict = rng.choice(["approve", "reject"])
        try:
            decided = self.api.call("POST", f"/workspace/action-approvals/{a['id']}/{verdict}")
        except ApiFailure as e:
            if " 409 " in str(e):
                return  # another thread decided it first
            raise
        self.ledger.add("decisions", a["id"], decided.get("status", "APPROVED" if verdict == "approve" else "REJECTED"))


def server_time(offset):
    return datetime.now(timezone.utc) + timedelta(seconds=offset)


def iso(t):
    return t.strftime("%Y-%m-%dT%H:%M:%S.000Z")


def check_database(path, every_minute):
    """Checks made with the server down. Answers (problems, ids of unfinished tasks)."""
    problems = []
    db = sqlite3.connect(path)
    try:
        integrity = db.execute("PRAGMA integrity_check").fetchall()
        if integrity != [("ok",)]:
            problems.append(f"integrity_check: {integrity}")
        for art_id, size, stored in db.execute(
            "SELECT d.id, json_extract(d.body, '$.sizeBytes'), length(b.bytes) "
            "FROM docs d LEFT JOIN blobs b ON b.id = d.id WHERE d.kind = 'artifact'"
        ):
            if stored is None or stored != size:
                problems.append(f"upload {art_id}: row says {size} bytes, stored {stored}")
        for (blob_id,) in db.execute("SELECT id FROM blobs WHERE id NOT IN (SELECT id FROM docs)"):
            problems.append(f"bytes {blob_id} stored without an upload record")
        # A fire is the task it makes and the schedule's record of it (its run count, its next
        # time), written together: a fire recorded without its task, or a task without its
        # record, would fire that time again after a restart. (Tasks' times cannot show it: a
        # late fire for one minute and the fire for the next can make tasks within a second.)
        for schedule, runs, tasks in db.execute(
            "SELECT s.id, json_extract(s.body, '$.runCount'), (SELECT count(*) FROM docs t WHERE t.kind = 'task' "
            "AND json_extract(t.body, '$.scheduleId') = s.id) FROM docs s WHERE s.kind = 'schedule'"
        ):
            if runs != tasks or (schedule != every_minute and tasks > 1):
                problems.append(f"schedule {schedule}: {runs} runs recorded, {tasks} tasks made")
        stats = db.execute(
            "SELECT (SELECT count(*) FROM docs WHERE kind = 'event' AND "
            "json_extract(body, '$.payload.status') = 'INTERRUPTED'), "
            "(SELECT count(*) FROM docs WHERE kind = 'task' AND json_extract(body, '$.scheduleId') IS NOT NULL)"
        ).fetchone()
        unfinished = [
            row[0]
            for row in db.execute(
                "SELECT id FROM docs WHERE kind = 'task' AND json_extract(body, '$.status') IN (?, ?)", UNFINISHED
            )
        ]
    finally:
        db.close()
    return problems, unfinished, stats


def check_acknowledged(api, ledger, project):
    """Every acknowledged write is there after the restart. Answers problems."""
    problems = []
    with ledger.lock:
        tasks, uploads = dict(ledger.tasks), dict(ledger.uploads)
        memories, decisions = dict(ledger.memories), dict(ledger.decisions)
        ledger.tasks.clear(), ledger.uploads.clear(), ledger.memories.clear(), ledger.decisions.clear()
    for task_id, text in tasks.items():
        status, data = api.raw("GET", f"/workspace/tasks/{task_id}")
        if status != 200 or json.loads(data)["data"].get("inputText") != text:
            problems.append(f"acknowledged task {task_id} lost ({status})")
    for art_id, digest in uploads.items():
        status, data = api.raw("GET", f"/workspace/artifacts/{art_id}/download")
        if status != 200 or hashlib.sha256(data).hexdigest() != digest:
            problems.append(f"acknowledged upload {art_id} lost or changed ({status}, {len(data)} bytes)")
    for mem_id, content in memories.items():
        items = api.call("GET", f"/workspace/projects/{project}/memory-items?q={content.split()[-1]}")["items"]
        if not any(i["id"] == mem_id and i.get("content") == content for i in items):
            problems.append(f"acknowledged memory {mem_id} lost")
    if decisions:
        approvals = {a["id"]: a for a in api.call("GET", f"/workspace/projects/{project}/action-approvals")["items"]}
        for approval_id, decided in decisions.items():
            if approvals.get(approval_id, {}).get("status") != decided:
                problems.append(f"decision on approval {approval_id} ({decided}) lost")
    ledger.checked += len(tasks) + len(uploads) + len(memories) + len(decisions)
    return problems


def settle(api, unfinished):
    """Tasks queued or running at the kill finish, or fail saying why, within SETTLE_SECONDS."""
    deadline = time.monotonic() + SETTLE_SECONDS
    waiting = set(unfinished)
    problems = []
    while waiting and time.monotonic() < deadline:
        for task_id in list(waiting):
            task = api.call("GET", f"/workspace/tasks/{task_id}")
            status = task.get("status")
            if status in UNFINISHED:
                continue
            waiting.discard(task_id)
            if status == "FAILED" and "restart" not in (task.get("errorMessage") or ""):
                problems.append(f"task {task_id} failed after the restart: {task.get('errorMessage')}")
        if waiting:
            time.sleep(0.5)
    problems += [f"task {t} still unfinished {SETTLE_SECONDS} s after the restart" for t in sorted(waiting)]
    return problems


def check_one_shots(api, ledger, offset):
    """One-shot schedules whose time has passed fired exactly once."""
    problems = []
    now = server_time(offset)
    schedules = {s["id"]: s for s in api.call("GET", "/schedules")["schedules"]}
    with ledger.lock:
        due = {s: at for s, at in ledger.one_shots.items() if at < now - timedelta(seconds=3)}
    for schedule_id in due:
        s = schedules.get(schedule_id)
        if s is None:
            problems.append(f"acknowledged schedule {schedule_id} lost")
        elif s.get("runCount") != 1:
            problems.append(f"one-shot schedule {schedule_id} fired {s.get('runCount')} times")
        with ledger.lock:
            ledger.one_shots.pop(schedule_id, None)
            ledger.checked += 1
    return problems


def check_quiet(server, db_path):
    """Once every task has finished, nothing shows as still working: no reply streaming, no
    teammate running. Stops the server. Answers problems."""
    problems = []
    deadline = time.monotonic() + SETTLE_SECONDS
    query = "SELECT count(*) FROM docs WHERE kind = 'task' AND json_extract(body, '$.status') IN (?, ?)"
    while True:
        db = sqlite3.connect(f"file:{db_path}?mode=ro", uri=True)
        try:
            left = db.execute(query, UNFINISHED).fetchone()[0]
        finally:
            db.close()
        if left == 0 or time.monotonic() > deadline:
            break
        time.sleep(0.5)
    if left:
        problems.append(f"{left} tasks still unfinished {SETTLE_SECONDS} s after the last restart")
    server.send_signal(signal.SIGTERM)
    server.wait()
    db = sqlite3.connect(db_path)
    try:
        for (event_id,) in db.execute(
            "SELECT id FROM docs WHERE kind = 'event' AND (json_extract(body, '$.streaming') = 1 "
            "OR json_extract(body, '$.payload.streaming') = 1)"
        ):
            problems.append(f"reply {event_id} still streaming with no task running")
        for (agent_id,) in db.execute(
            "SELECT id FROM docs WHERE kind = 'session_agent' AND json_extract(body, '$.status') = 'RUNNING'"
        ):
            problems.append(f"teammate {agent_id} still running with no task running")
    finally:
        db.close()
    return problems


def start_server(args, clock_offset):
    return start_process(
        [args.server, "--host", "127.0.0.1", "--port", "0", "--data-dir", args.data, "--ai-delay-ms", "0",
         "--clock-offset", str(clock_offset), "--quiet"],
        "zarnu-server",
    )


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--server", required=True)
    ap.add_argument("--standin", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--rounds", type=int, default=50)
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--seed", type=int, default=int(time.time()))
    args = ap.parse_args()
    rng = random.Random(args.seed)
    print(f"crash test: {args.rounds} rounds, seed {args.seed}", flush=True)

    standin, model_base = start_process(
        [args.standin, "--port", "0", "--words", "25", "--pace-ms", "30"], "the model stand-in"
    )
    db_path = os.path.join(args.data, "zarnu.db")
    ledger = Ledger()
    failures = []
    server = None
    try:
        api = Api("")
        project = every_minute = None
        sessions = []
        for round_no in range(1, args.rounds + 1):
            offset = round_no * MINUTE
            server, base = start_server(args, offset)
            api = Api(base, api.token, api.csrf)
            problems = []
            if round_no == 1:
                api.login_qa()
                api.call("PUT", "/workspace/model", {"baseUrl": model_base + "/v1", "model": "standin-model"})
                project = api.call("GET", "/workspace/bootstrap")["currentProjectId"]
                sessions = [s["id"] for s in api.call("GET", f"/workspace/sessions?projectId={project}")["items"]]
                while len(sessions) < 3:
                    sessions.append(api.call("POST", "/workspace/sessions", {"projectId": project})["id"])
                every_minute = api.call(
                    "POST", "/schedules", {"cronExpr": "* * * * *", "promptText": "Every minute", "sessionId": sessions[0]}
                )["id"]
            else:
                problems += check_acknowledged(api, ledger, project)
                problems += settle(api, unfinished)
                problems += check_one_shots(api, ledger, offset)

            one_shot_at = server_time(offset) + timedelta(seconds=rng.uniform(0, 3))
            s = api.call(
                "POST",
                "/schedules",
                {"triggerType": "once", "fireAt": iso(one_shot_at), "promptText": "Once", "sessionId": sessions[1]},
            )
            ledger.add("one_shots", s["id"], one_shot_at)

            busy = Busy(api, ledger, rng, project, sessions)
            busy.start(args.threads)
            time.sleep(rng.uniform(0.3, 4.0))
            server.send_signal(signal.SIGKILL)
            server.wait()
            server = None
            busy.finish()
            api.close()

            found, unfinished, (interrupted, fired) = check_database(db_path, every_minute)
            problems += found
            print(
                f"round {round_no}: {len(unfinished)} tasks unfinished at the kill, {interrupted} replies "
                f"interrupted and {fired} schedule fires so far, "
                f"{ledger.checked} acknowledged writes checked so far, {len(problems)} problems",
                flush=True,
            )
            for p in problems:
                print("  " + p, flush=True)
            failures += problems

        # The last kill's writes are checked after one more start.
        server, base = start_server(args, (args.rounds + 1) * MINUTE)
        api = Api(base, api.token, api.csrf)
        final = check_acknowledged(api, ledger, project) + settle(api, unfinished)
        time.sleep(4)  # the last one-shot schedule comes due
        final += check_one_shots(api, ledger, (args.rounds + 1) * MINUTE)
        api.call("PATCH", f"/schedules/{every_minute}", {"enabled": False})
        final += check_quiet(server, db_path)
        server = None
        for p in final:
            print("  " + p, flush=True)
        failures += final
    finally:
        for p in (server, standin):
            if p is not None and p.poll() is None:
                p.kill()
                p.wait()

    print(f"crash test: {args.rounds} kills, {ledger.checked} acknowledged writes checked, {len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
