#!/usr/bin/env bash
# Long booklets: times `velmoran-bench booklet` and `velmoran-bench pdf2img`
# (72 dpi) on generated flat booklets of 1,000 to 8,000 scans, and prints each
# time beside 8 x the time of 1,000 scans scaled to the count (a linear run
# stays near 1.0 in the last column). PEER=1 adds `mutool draw` (PNG) as a peer.
#
#   bench/page_scaling.sh [BUILD_DIR]   (SCANS="1000 2000 4000 8000" RUNS=1 by default)
#
# OUT is where the images are written (a temporary folder by default; give a
# folder on the disk the users work on to include its flushes).
set -euo pipefail

build=${1:-build}
bench=$build/bin/velmoran-bench
runs=${RUNS:-1}
scan_counts=${SCANS:-"1000 2000 4000 8000"}
[ -x "$bench" ] || { echo "build velmoran-bench first ($bench)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out_root=${OUT:-$work}

now() { date +%s%N; }

# best_of CLEAN CMD...: runs CMD RUNS times (running CLEAN before each), prints the best wall time in seconds.
best_of() {
    local clean=$1; shift
    local best=""
    for _ in $(seq "$runs"); do
        eval "$clean"
        local start end wall
        start=$(now)
        "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
        end=$(now)
        wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
        if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best=$wall
        fi
    done
    echo "$best"
}

declare -A first
row() {   # row TOOL SCANS SECONDS
    local key=$1 scans=$2 s=$3 linear="-"
    if [ -z "${first[$key]:-}" ]; then
        first[$key]="$scans $s"
    fi
    read -r base_scans base_s <<<"${first[$key]}"
    linear=$(awk -v s="$s" -v b="$base_s" -v n="$scans" -v m="$base_scans" \
        'BEGIN { if (b > 0) printf "%.2f", s / (b * n / m); else print "-" }')
    printf '%-7s %-24s %9s %14s\n' "$scans" "$key" "$s" "$linear"
}

printf '%-7s %-24s %9s %14s\n' scans tool "wall s" "x linear"
for scans in $scan_counts; do
    in=$work/booklet_$scans.pdf
    "$bench" booklet-sample "$in" "$scans" --dpi 20 >/dev/null

    s=$(best_of "rm -f '$work/out.pdf'" "$bench" booklet "$in" "$work/out.pdf")
    row "velmoran-bench booklet" "$scans" "$s"

    images=$out_root/images_$scans
    s=$(best_of "rm -rf '$images'; mkdir -p '$images'" "$bench" pdf2img "$in" "$images" --dpi 72)
    row "velmoran-bench pdf2img" "$scans" "$s"
    rm -rf "$images"

    if [ -n "${PEER:-}" ] && command -v mutool >/dev/null; then
        s=$(best_of "rm -rf '$images'; mkdir -p '$images'" mutool draw -q -r 72 -o "$images/p%d.png" "$in")
        row "mutool draw" "$scans" "$s"
        rm -rf "$images"
    fi
    rm -f "$in" "$work/out.pdf"
done
