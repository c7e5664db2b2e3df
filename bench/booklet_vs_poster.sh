#!/usr/bin/env bash
# The booklet split of 40 generated 300 dpi scans, whole process, against
# `mutool poster -x 2`, in turn (medians and their ratios), with the
# output checks: page counts (qpdf --check, pdfinfo) and sizes of both outputs.
#
#   bench/booklet_vs_poster.sh [BUILD_DIR]   (SCANS=40 RUNS=7; run by hand)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build=${1:-build}
bench=$build/bin/velmoran-bench
scans=${SCANS:-40}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" booklet-sample "$work/in.pdf" "$scans" --dpi 300 >/dev/null
. "$here/side_by_side.sh"
uptime
runs=${RUNS:-7}
# Each run writes a new output. The earlier run's file is removed before the
# clock starts: on a disk mounted with discard, removing a file already on the
# disk (ours, flushed before it takes its name) waits for the discard, while
# one still in memory (mutool does not flush) goes at once.
side_by_side_header "$runs" "mutool poster"
side_by_side "booklet, $scans scans" "$runs" "rm -f $work/ours.pdf $work/poster.pdf" \
    "$bench booklet $work/in.pdf $work/ours.pdf" \
    "mutool poster -x 2 $work/in.pdf $work/poster.pdf"
# The outputs checked: one more run of each.
"$bench" booklet "$work/in.pdf" "$work/ours.pdf" >/dev/null
mutool poster -x 2 "$work/in.pdf" "$work/poster.pdf"
for f in ours poster; do
    qpdf --check "$work/$f.pdf" >/dev/null 2>&1 && ok=ok || ok=FAILED
    printf '%-7s pages %4s  bytes %10s  qpdf --check %s\n' "$f" \
        "$(pdfinfo "$work/$f.pdf" | awk '/^Pages:/ {print $2}')" "$(stat -c %s "$work/$f.pdf")" "$ok"
done
# Every object the dynamic loader maps (those opened later included), one "generating link map" line each.
echo "libraries loaded by velmoran-bench booklet: $(LD_DEBUG=files "$bench" booklet "$work/in.pdf" "$work/x.pdf" 2>&1 >/dev/null | grep -c 'generating link map')"
