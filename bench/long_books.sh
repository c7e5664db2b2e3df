#!/usr/bin/env bash
# Long books through the size engine: generated 96 dpi scans of PAGES pages
# compressed at the automatic level by `velmoran-bench compress` and by
# Ghostscript (/ebook), runs taken in turn. Prints per tool and book: median
# wall time, median CPU (user + system), peak RSS (/usr/bin/time -v), output
# size, page count and SSIM of the output against the input.
#
#   bench/long_books.sh [BUILD_DIR]     (RUNS=3 PAGES="100 400" SCAN_ARGS="--dpi 96" by default)
#   BOOKS="a.pdf b.pdf" bench/long_books.sh    takes those books instead of generated ones
#   OLD_BUILD=DIR bench/long_books.sh   also runs DIR's velmoran-bench in turn ("old") and
#                                       says whether its output is byte-identical to ours (the
#                                       second half of the trailer's /ID, made from the clock,
#                                       aside) and whether its result line (ok, sizes, error) is the same
set -euo pipefail

build=${1:-build}
bench=$build/bin/velmoran-bench
runs=${RUNS:-3}
page_counts=${PAGES:-"100 400"}
scan_args=${SCAN_ARGS:-"--dpi 96"}
for tool in gs pdfinfo /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
[ -x "$bench" ] || { echo "build velmoran-bench first ($bench)" >&2; exit 1; }
old_bench=${OLD_BUILD:+$OLD_BUILD/bin/velmoran-bench}
[ -z "$old_bench" ] || [ -x "$old_bench" ] || { echo "no velmoran-bench in $OLD_BUILD/bin" >&2; exit 1; }
tools="ours${old_bench:+ old} gs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# measure LOG CMD...: runs CMD under /usr/bin/time -v; appends "wall cpu rss_kb" to LOG and
# keeps what CMD printed, without its timing and output path, in LOG's .out twin.
measure() {
    local log=$1; shift
    /usr/bin/time -v -o "$work/time.txt" "$@" 2>/dev/null | sed -E 's/,"seconds":[^,}]*//; s/"output":"[^"]*",?//' \
        >"${log%.log}.out" || true
    awk -F': ' '
        /Elapsed \(wall clock\)/ { n = split($2, t, ":"); wall = (n == 3) ? t[1] * 3600 + t[2] * 60 + t[3] : t[1] * 60 + t[2] }
        /User time/ { cpu += $2 } /System time/ { cpu += $2 }
        /Maximum resident/ { rss = $2 }
        END { printf "%.2f %.2f %d\n", wall, cpu, rss }' "$work/time.txt" >>"$log"
}

# same_pdf A B: the files are equal but for the second half of the trailer's /ID.
same_pdf() {
    [ -f "$1" ] && [ -f "$2" ] || return 1
    local id='s/(\/ID *\[ *<[0-9A-Fa-f]*> *<)[0-9A-Fa-f]*>/\1>/g'
    cmp -s <(LC_ALL=C sed -E "$id" "$1") <(LC_ALL=C sed -E "$id" "$2")
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

pages_of() { pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ { print $2 }'; }

ssim_of() {
    "$bench" ssim "$1" "$2" --dpi 72 2>/dev/null | sed -nE 's/.*"(mean_ssim|ssim)":([0-9.]+).*/\2/p' | head -n 1
}

books=()
if [ -n "${BOOKS:-}" ]; then
    read -r -a books <<<"$BOOKS"
else
    for pages in $page_counts; do
        # shellcheck disable=SC2086
        "$bench" genscan "$work/scan_$pages.pdf" --pages "$pages" $scan_args >/dev/null
        books+=("$work/scan_$pages.pdf")
    done
fi

printf '%-14s %-5s %7s %9s %8s %8s %9s %6s %6s %s\n' book tool pages in_MB wall_s cpu_s peak_MB out_MB ssim result
for book in "${books[@]}"; do
    name=$(basename "$book" .pdf)
    rm -f "$work"/*.log
    for _ in $(seq "$runs"); do   # in turn: ours, the old build, then the peer
        rm -f "$work/ours.pdf" "$work/old.pdf" "$work/gs.pdf"
        measure "$work/ours.log" "$bench" compress "$book" "$work/ours.pdf"
        [ -z "$old_bench" ] || measure "$work/old.log" "$old_bench" compress "$book" "$work/old.pdf"
        measure "$work/gs.log" gs -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook -dNOPAUSE -dBATCH -q \
            -sOutputFile="$work/gs.pdf" "$book"
    done
    in_mb=$(awk -v s="$(stat -c %s "$book")" 'BEGIN { printf "%.2f", s / 1048576 }')
    for tool in $tools; do
        out=$work/$tool.pdf
        wall=$(cut -d' ' -f1 "$work/$tool.log" | median)
        cpu=$(cut -d' ' -f2 "$work/$tool.log" | median)
        rss=$(cut -d' ' -f3 "$work/$tool.log" | sort -n | tail -n 1)
        if [ -f "$out" ]; then
            size=$(awk -v s="$(stat -c %s "$out")" 'BEGIN { printf "%.2f", s / 1048576 }')
            result=$([ "$(stat -c %s "$out")" -le 20971520 ] && echo "within 20 MB" || echo "over 20 MB")
            printf '%-14s %-5s %7s %9s %8s %8s %9.1f %6s %6s %s\n' "$name" "$tool" "$(pages_of "$out")" "$in_mb" \
                "$wall" "$cpu" "$(awk -v r="$rss" 'BEGIN { print r / 1024 }')" "$size" "$(ssim_of "$book" "$out")" "$result"
        else
            printf '%-14s %-5s %7s %9s %8s %8s %9.1f %6s %6s %s\n' "$name" "$tool" - "$in_mb" "$wall" "$cpu" \
                "$(awk -v r="$rss" 'BEGIN { print r / 1024 }')" - - "no output"
        fi
    done
    if [ -n "$old_bench" ]; then
        if [ -f "$work/ours.pdf" ] || [ -f "$work/old.pdf" ]; then
            same_pdf "$work/ours.pdf" "$work/old.pdf" && echo "$name: ours and old byte-identical" ||
                echo "$name: ours and old DIFFER"
        else
            echo "$name: neither ours nor old wrote a file"
        fi
        cmp -s "$work/ours.out" "$work/old.out" && echo "$name: same result: $(cat "$work/ours.out")" ||
            echo "$name: results DIFFER: ours $(cat "$work/ours.out"), old $(cat "$work/old.out")"
    fi
done
uptime
