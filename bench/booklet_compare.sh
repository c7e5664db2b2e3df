#!/usr/bin/env bash
# Splits generated scan-like booklets (300 dpi grey JPEG sheets) with
# `velmoran-bench booklet` and with `mutool poster -x 2`, and prints the best
# wall time of RUNS runs and the output size of each.
#
#   bench/booklet_compare.sh [BUILD_DIR]      (RUNS=3 SCANS="40 200" by default)
set -euo pipefail

build=${1:-build}
bench=$build/bin/velmoran-bench
runs=${RUNS:-3}
scan_counts=${SCANS:-"40 200"}
command -v mutool >/dev/null || { echo "mutool (mupdf-tools) is needed" >&2; exit 1; }
[ -x "$bench" ] || { echo "build velmoran-bench first ($bench)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }

# best_of OUT CMD...: runs CMD (OUT removed before each run), prints "wall engine"
# in seconds; engine is the "seconds" figure of velmoran-bench, "-" otherwise.
best_of() {
    local out=$1; shift
    local best_wall="" best_engine="-"
    for _ in $(seq "$runs"); do
        rm -f "$out"
        local start end wall line
        start=$(now)
        line=$("$@" 2>/dev/null | tail -n 1)
        end=$(now)
        wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
        if [ -z "$best_wall" ] || awk -v a="$wall" -v b="$best_wall" 'BEGIN { exit !(a < b) }'; then
            best_wall=$wall
        fi
        if [[ $line == *'"seconds"'* ]]; then
            local s
            s=$(sed -E 's/.*"seconds":([0-9.e+-]+).*/\1/' <<<"$line")
            s=$(awk -v s="$s" 'BEGIN { printf "%.3f", s }')
            if [ "$best_engine" = "-" ] || awk -v a="$s" -v b="$best_engine" 'BEGIN { exit !(a < b) }'; then
                best_engine=$s
            fi
        fi
    done
    echo "$best_wall $best_engine"
}

mib() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", b / 1048576 }'; }
ratio() { awk -v a="$(stat -c %s "$1")" -v b="$(stat -c %s "$2")" 'BEGIN { printf "%.3f", a / b }'; }

printf '%-6s %-9s %-28s %9s %9s %10s %7s\n' scans "input MB" tool "wall s" "engine s" "output MB" "x input"
for scans in $scan_counts; do
    in=$work/booklet_$scans.pdf
    "$bench" booklet-sample "$in" "$scans" --dpi 300 >/dev/null
    size=$(mib "$in")

    read -r wall engine < <(best_of "$work/ours.pdf" "$bench" booklet "$in" "$work/ours.pdf")
    printf '%-6s %-9s %-28s %9s %9s %10s %7s\n' "$scans" "$size" "velmoran-bench booklet" "$wall" "$engine" \
        "$(mib "$work/ours.pdf")" "$(ratio "$work/ours.pdf" "$in")"

    read -r wall engine < <(best_of "$work/single.pdf" "$bench" booklet "$in" "$work/single.pdf" \
        --set output_mode=single_pages)
    printf '%-6s %-9s %-28s %9s %9s %10s %7s\n' "$scans" "$size" "  ... single_pages" "$wall" "$engine" \
        "$(mib "$work/single.pdf")" "$(ratio "$work/single.pdf" "$in")"

    read -r wall engine < <(best_of "$work/poster.pdf" mutool poster -x 2 "$in" "$work/poster.pdf")
    printf '%-6s %-9s %-28s %9s %9s %10s %7s\n' "$scans" "$size" "mutool poster -x 2" "$wall" "$engine" \
        "$(mib "$work/poster.pdf")" "$(ratio "$work/poster.pdf" "$in")"
done
echo "process start of velmoran-bench alone: $(best_of "$work/none" "$bench" | cut -d' ' -f1) s"
