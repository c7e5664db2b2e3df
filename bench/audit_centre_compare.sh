#!/usr/bin/env bash
# The audit centre (velmoran-bench-ui audit: the dialog, its worker and its
# progress) against the engine alone (velmoran-bench audit), in turn, on a
# generated unit of 50 member folders x 10 PDFs; medians, their ratio, and the
# GUI thread's longest pause. Two figures: process to process, and the run as
# the user waits for it (from the click on the start button to the end of the
# paint that shows the results table with its rows fitted) against the whole
# engine process. Both must report the same fixable count.
#
#   bench/audit_centre_compare.sh [BUILD_DIR] [UNIT]   (RUNS=5; run by hand)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"
unit="${2:-}"
label="audit centre, $(basename "$unit")"
if [ -z "$unit" ]; then
    label="audit centre, 50 x 10 PDFs"
    unit="$work/unit"
    python3 "$here/make_audit_unit.py" "$unit" --members 50 --files 10 --bench "$build/bin/velmoran-bench" >/dev/null
fi
. "$here/side_by_side.sh"
uptime
runs=${RUNS:-5}
echo "process to process:"
side_by_side_header "$runs" "engine alone"
SIDE_BY_SIDE_KEEP="$work" side_by_side "$label" "$runs" ":" \
    "$build/bin/velmoran-bench-ui --home $HOME audit $unit >>$work/window.txt 2>&1" \
    "$build/bin/velmoran-bench audit $unit >>$work/engine.txt 2>&1"
# The run as the user waits for it: each run's click-to-table seconds (from the
# window's own clock) beside the wall seconds of the engine process run after it.
python3 - "$work/window.txt" "$work/peer.txt" <<'PY'
import json, statistics, sys
waits = [json.loads(line)["seconds"] for line in open(sys.argv[1]) if line.startswith("{")]
engine = [float(line.split()[0]) for line in open(sys.argv[2]) if line.strip()]
w, e = statistics.median(waits), statistics.median(engine)
print("the run as the user waits (medians of %d runs in turn):" % len(waits))
print("  click to table painted %.3f s | engine process %.3f s | %.2fx" % (w, e, w / e))
print("  per run, click to table: " + " ".join("%.3f" % x for x in waits))
print("  per run, engine process: " + " ".join("%.3f" % x for x in engine))
PY
fix() { sed -nE 's/.*"fixable":([0-9]+).*/\1/p' "$1" | sort -u | tr '\n' ' '; }
echo "fixable: audit centre $(fix "$work/window.txt")/ engine $(fix "$work/engine.txt")"
echo "longest GUI pause (ms) per run: $(sed -nE 's/.*"max_event_gap_ms":([0-9]+).*/\1/p' "$work/window.txt" | tr '\n' ' ')"
# Where the window's time goes: the median seconds since main at each stage.
python3 - "$work/window.txt" <<'PY'
import json, statistics, sys
runs = [json.loads(line)["stages"] for line in open(sys.argv[1]) if line.startswith("{")]
print("audit centre stages (median s since main): " +
      " ".join("%s %.3f" % (k, statistics.median(r[k] for r in runs)) for k in sorted(runs[0], key=runs[0].get)))
PY
