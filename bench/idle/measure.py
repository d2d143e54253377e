#!/usr/bin/python3
"""Idle cost of one program's window, run inside a private X session (tests/lib/x-session.sh).

Starts PROGRAM, waits until its window carries TITLE (the first screen is up), lets it settle,
then measures the CPU time of the program's whole process tree over SECONDS with the window
shown, and again over SECONDS with it hidden. The memory (PSS) of the tree is taken once at the
end of the shown phase ("after the first minute") and, when --keep-seconds is given, again after
the program has been open, shown, for that long. Prints one line of key=value pairs:

  shown_ticks=N hidden_ticks=N seconds=S hz=H pss_first_kb=K pss_end_kb=K open_s=S
  idle_from=TIME idle_to=TIME shown_by=name:ticks,... hidden_by=name:ticks,...

idle_from and idle_to bound the time the program sat idle (from the end of the settling to the
end), in UTC as zarnu-server writes times in its request log, so requests can be counted there.

  measure.py --title TITLE --hide shortcut|unmap [--settle S] [--seconds S] [--keep-seconds S]
             -- PROGRAM [ARGS...]

--hide shortcut hides and shows the window the way a user does (the app's global shortcut);
--hide unmap unmaps it from outside, for programs without a hide command.
"""

import argparse
import os
import signal
import subprocess
import sys
import time

HZ = os.sysconf("SC_CLK_TCK")
SHORTCUT = "super+shift+y"


MARK_NAME, MARK_VALUE = "ZARNU_IDLE_MARK", str(os.getpid())


def children_of_every_process():
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                line = f.read()
        except OSError:
            continue
        fields = line[line.rfind(")") + 2 :].split()
        children.setdefault(int(fields[1]), []).append(int(name))
    return children


def marked(pid):
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            return f"{MARK_NAME}={MARK_VALUE}".encode() in f.read().split(b"\0")
    except OSError:
        return False


def process_tree(root):
    """The program and every process it started: its descendants, and the helpers that carry
    the mark in their environment (in case a launcher let go of them)."""
    children = children_of_every_process()
    every = {pid for kids in children.values() for pid in kids}
    tree, todo = set(), [root] + [pid for pid in every if marked(pid)]
    while todo:
        pid = todo.pop()
        if pid not in tree:
            tree.add(pid)
            todo.extend(children.get(pid, []))
    return sorted(tree)


def cpu_ticks(pid):
    """(name, user + system ticks) of one process, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            line = f.read()
    except OSError:
        return None
    name = line[line.find("(") + 1 : line.rfind(")")]
    fields = line[line.rfind(")") + 2 :].split()
    return name, int(fields[11]) + int(fields[12])


def tree_ticks(root):
    ticks = {}
    for pid in process_tree(root):
        got = cpu_ticks(pid)
        if got:
            ticks[pid] = got
    return ticks


def ticks_between(before, after):
    """Total ticks spent between two readings, and the same by process name."""
    by_name = {}
    for pid, (name, now) in after.items():
        spent = now - before.get(pid, (name, 0))[1]
        by_name[name] = by_name.get(name, 0) + spent
    return sum(by_name.values()), by_name


def pss_kb(root):
    total = 0
    for pid in process_tree(root):
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
                        break
        except OSError:
            pass
    return total


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.split()


def window_with_title(title, timeout):
    deadline = time.monotonic() + timeout
    pattern = "^" + title.replace(".", "\\.") + "$"
    while time.monotonic() < deadline:
        found = xdotool("search", "--name", pattern)
        if found:
            return found[0]
        time.sleep(0.5)
    return None


def is_mapped(window):
    info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    return "IsViewable" in info


def set_shown(window, shown, how):
    if how == "shortcut":
        if is_mapped(window) != shown:
            xdotool("key", SHORTCUT)
    else:
        xdotool("windowmap" if shown else "windowunmap", window)
    deadline = time.monotonic() + 20
    while is_mapped(window) != shown and time.monotonic() < deadline:
        time.sleep(0.2)
    return is_mapped(window) == shown


def utc_now():
    """The time as zarnu-server's request log writes it: 2024-05-01T10:00:00.123Z."""
    now = time.time()
    return time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(now)) + ".%03dZ" % (int(now * 1000) % 1000)


def measure_phase(root, seconds):
    before = tree_ticks(root)
    time.sleep(seconds)
    return ticks_between(before, tree_ticks(root))


def spelled(by_name):
    return ",".join(f"{name}:{ticks}" for name, ticks in sorted(by_name.items()) if ticks) or "-"


def end_program(program):
    tree = process_tree(program.pid)
    for pid in tree:
        try:
            os.kill(pid, signal.SIGTERM)
        except OSError:
            pass
    try:
        program.wait(timeout=10)
    except subprocess.TimeoutExpired:
        for pid in process_tree(program.pid):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        program.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--title", required=True)
    parser.add_argument("--hide", choices=["shortcut", "unmap"], required=True)
    parser.add_argument("--settle", type=float, default=10)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--keep-seconds", type=float, default=0)
    parser.add_argument("--timeout", type=float, default=90)
    parser.add_argument("program", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.program[1:] if args.program[:1] == ["--"] else args.program
    if not command:
        parser.error("no program to run")

    started = time.monotonic()
    env = dict(os.environ, **{MARK_NAME: MARK_VALUE})
    program = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    try:
        window = window_with_title(args.title, args.timeout)
        if not window:
            print(f"measure: no window titled {args.title!r} within {args.timeout:.0f} s", file=sys.stderr)
            return 1
        # Both programs measured with the same size and keyboard focus (Xvfb has no window manager).
        xdotool("windowsize", window, "1100", "720")
        xdotool("windowfocus", window)
        time.sleep(args.settle)

        idle_from = utc_now()
        shown, shown_by = measure_phase(program.pid, args.seconds)
        pss_first = pss_kb(program.pid)
        if not set_shown(window, False, args.hide):
            print("measure: the window did not hide", file=sys.stderr)
            return 1
        time.sleep(2)
        hidden, hidden_by = measure_phase(program.pid, args.seconds)
        if not set_shown(window, True, args.hide):
            print("measure: the window did not show again", file=sys.stderr)
            return 1
        xdotool("windowfocus", window)

        remaining = started + args.keep_seconds - time.monotonic()
        if remaining > 0:
            time.sleep(remaining)
        pss_end = pss_kb(program.pid)
        idle_to = utc_now()
        print(
            f"shown_ticks={shown} hidden_ticks={hidden} seconds={args.seconds:g} hz={HZ} "
            f"pss_first_kb={pss_first} pss_end_kb={pss_end} open_s={time.monotonic() - started:.0f} "
            f"idle_from={idle_from} idle_to={idle_to} "
            f"shown_by={spelled(shown_by)} hidden_by={spelled(hidden_by)}",
            flush=True,
        )
        return 0
    finally:
        end_program(program)


if __name__ == "__main__":
    sys.exit(main())
