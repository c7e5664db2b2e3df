#!/usr/bin/env python3
"""The main window's start: process start to the first paint of the main window,
against an empty QMainWindow with the same style sheet (velmoran-bench-ui
empty-window), runs taken in turn, medians printed side by side. Run by hand,
under an X display (DISPLAY) or offscreen:
    bench/start_window.py [BUILD_DIR] [RUNS]

The program runs with VELMORAN_START_PROBE set: it stops at the main window's
first paint and prints its stage times. The splash holds its four steps about
120 ms each before the main window is made; "without the hold" takes that out.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run(cmd, env):
    start = time.monotonic()
    out = subprocess.run(cmd, env=env, capture_output=True, text=True, check=True).stdout
    wall = time.monotonic() - start
    lines = [line for line in out.splitlines() if line.startswith("{")]
    return wall, json.loads(lines[-1])


def main():
    src = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(src, "build")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    program = os.path.join(build, "bin", "velmoran")
    peer = [os.path.join(build, "bin", "velmoran-bench-ui"), "empty-window"]
    home = tempfile.mkdtemp(prefix="velmoran-start-")
    env = dict(os.environ, HOME=home, VELMORAN_START_PROBE="1")
    if "DISPLAY" not in env:
        env["QT_QPA_PLATFORM"] = "offscreen"

    ours, theirs = [], []
    run([program], env)                        # warm-up: the first run paints the checkbox pictures
    run(peer, env)
    for _ in range(runs):
        ours.append(run([program], env))
        theirs.append(run(peer, env))

    def med(values):
        return statistics.median(values)

    hold = [s["splash_closed"] - s["splash_shown"] for _, s in ours]
    wall = [w for w, _ in ours]
    without_hold = [w - h for w, h in zip(wall, hold)]
    window = [s["painted"] - s["splash_closed"] for _, s in ours]
    peer_wall = [w for w, _ in theirs]
    ratio = [a / b for a, b in zip(without_hold, peer_wall)]

    print(f"runs in turn: {runs}   load: {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f}")
    print(f"{'figure (median seconds)':52} {'velmoran':>9} {'empty window':>13}")
    print(f"{'process start to the painted main window':52} {med(wall):9.3f} {med(peer_wall):13.3f}")
    print(f"{'  of it the splash hold':52} {med(hold):9.3f}")
    print(f"{'  without the hold':52} {med(without_hold):9.3f} {med(peer_wall):13.3f}")
    print(f"{'main window made, shown and painted':52} {med(window):9.3f}")
    print(f"ratio without the hold / empty window (pairwise median): {med(ratio):.2f}")


if __name__ == "__main__":
    main()
