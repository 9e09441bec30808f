#!/usr/bin/python3
"""A scripted stand-in for adb, for tests.

It answers each call from a JSON scenario and logs the call, so a test can run
the client's real command paths without a phone:

  FAKE_ADB_SCENARIO  path of the scenario (required)
  FAKE_ADB_LOG       file that gets one JSON line per call: {"argv": [...], "cwd": "..."}

Scenario: {"rules": [{"match": [patterns...], "replies": [reply, ...]}, ...]}
  match    fnmatch patterns compared with the arguments after "adb", one by one;
           a last pattern "..." matches any remaining arguments (also none).
           The first matching rule answers.
  replies  used in order, one per call; after the last, the last one repeats.
  reply    {"out": text, "err": text, "code": int, "sleep": seconds,
            "exec": [argv...]}  -- exec replaces this process after out/err are
           written; items "{port}" and "{tunnel}" become the port and direction
           of the last successful reverse/forward of localabstract:pivrel, and an
           item "{args}" expands into the original arguments.
A call that matches no rule writes nothing and exits 0. State (reply counters,
tunnel) lives in <scenario>.state/, guarded by a file lock.
"""

import fcntl
import fnmatch
import json
import os
import re
import sys
import time


def matches(patterns, args):
    if patterns and patterns[-1] == "...":
        fixed = patterns[:-1]
        return len(args) >= len(fixed) and all(fnmatch.fnmatchcase(a, p) for p, a in zip(fixed, args))
    return len(args) == len(patterns) and all(fnmatch.fnmatchcase(a, p) for p, a in zip(patterns, args))


def tunnel_of(args):
    """The direction and port a tunnel command sets up, or None."""
    text = " ".join(args)
    m = re.search(r"(?:^| )reverse localabstract:pivrel tcp:(\d+)$", text)
    if m:
        return {"tunnel": "reverse", "port": m.group(1)}
    m = re.search(r"(?:^| )forward tcp:(\d+) localabstract:pivrel$", text)
    if m:
        return {"tunnel": "forward", "port": m.group(1)}
    return None


def main():
    args = sys.argv[1:]
    scenario_path = os.environ["FAKE_ADB_SCENARIO"]
    state_dir = scenario_path + ".state"
    os.makedirs(state_dir, exist_ok=True)

    log_path = os.environ.get("FAKE_ADB_LOG")
    with open(os.path.join(state_dir, "lock"), "a+") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if log_path:
            with open(log_path, "a") as log:
                log.write(json.dumps({"argv": args, "cwd": os.getcwd()}) + "\n")

        with open(scenario_path) as f:
            rules = json.load(f).get("rules", [])
        reply = None
        for index, rule in enumerate(rules):
            if matches(rule.get("match", []), args):
                replies = rule.get("replies") or [{}]
                counter_path = os.path.join(state_dir, "rule%d" % index)
                used = int(open(counter_path).read()) if os.path.exists(counter_path) else 0
                with open(counter_path, "w") as counter:
                    counter.write(str(used + 1))
                reply = replies[min(used, len(replies) - 1)]
                break
        reply = reply or {}

        tunnel_path = os.path.join(state_dir, "tunnel.json")
        tunnel = tunnel_of(args)
        if tunnel and reply.get("code", 0) == 0:
            with open(tunnel_path, "w") as f:
                json.dump(tunnel, f)
        current = json.load(open(tunnel_path)) if os.path.exists(tunnel_path) else {"tunnel": "", "port": ""}

    sys.stdout.write(reply.get("out", ""))
    sys.stdout.flush()
    sys.stderr.write(reply.get("err", ""))
    sys.stderr.flush()
    if reply.get("sleep"):
        time.sleep(float(reply["sleep"]))
    if reply.get("exec"):
        argv = []
        for item in reply["exec"]:
            if item == "{args}":
                argv.extend(args)
            else:
                argv.append(item.replace("{port}", current["port"]).replace("{tunnel}", current["tunnel"]))
        os.execv(argv[0], argv)
    sys.exit(int(reply.get("code", 0)))


if __name__ == "__main__":
    main()
