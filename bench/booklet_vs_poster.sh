#!/usr/bin/env bash
# The booklet split of 40 generated 300 dpi scans, whole process, against
# `mutool poster -x 2`, in turn (farm-bench medians and their ratio), with the
# output checks: page counts (qpdf --check, pdfinfo) and sizes of both outputs.
#
#   bench/booklet_vs_poster.sh [BUILD_DIR]   (SCANS=40 RUNS=7; run by hand)
set -euo pipefail
build=${1:-build}
bench=$build/bin/velmoran-bench
scans=${SCANS:-40}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" booklet-sample "$work/in.pdf" "$scans" --dpi 300 >/dev/null
uptime
# Each run writes a new output (the first run's file is removed before the next).
farm-bench -n "${RUNS:-7}" --timeout 600 \
    --vs "sh -c 'rm -f $work/poster.pdf; exec mutool poster -x 2 $work/in.pdf $work/poster.pdf'" \
    -- sh -c "rm -f $work/ours.pdf; exec $bench booklet $work/in.pdf $work/ours.pdf >/dev/null"
for f in ours poster; do
    qpdf --check "$work/$f.pdf" >/dev/null 2>&1 && ok=ok || ok=FAILED
    printf '%-7s pages %4s  bytes %10s  qpdf --check %s\n' "$f" \
        "$(pdfinfo "$work/$f.pdf" | awk '/^Pages:/ {print $2}')" "$(stat -c %s "$work/$f.pdf")" "$ok"
done
# Every object the dynamic loader maps (those opened later included), one "generating link map" line each.
echo "libraries loaded by velmoran-bench booklet: $(LD_DEBUG=files "$bench" booklet "$work/in.pdf" "$work/x.pdf" 2>&1 >/dev/null | grep -c 'generating link map')"
