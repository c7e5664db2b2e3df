#!/usr/bin/env bash
# The console preview of a unit tree (velmoran -f ROOT -r, its lines written to
# /dev/null) against `find ROOT -type f`, runs taken in turn, medians and their
# ratio, at 20,000 and 200,000 files; peak memory per file from /usr/bin/time -v
# (above the program's own peak on an empty folder). With BASELINE set to
# another build's velmoran, its preview lines are compared with ours.
#
#   bench/console_scan.sh [BUILD_DIR]   (RUNS=11 MEMBERS="1000 10000" TREES=DIR BASELINE=FILE; run by hand)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
program="$build/bin/velmoran"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME" "$work/empty"
trees="${TREES:-$work}"
runs="${RUNS:-11}"

uptime
peak_kib() { /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -nE 's/.*Maximum resident set size \(kbytes\): ([0-9]+).*/\1/p'; }
base_kib=$(peak_kib "$program" -f "$work/empty" -r)
printf '%-9s %10s %10s %7s %14s %s\n' files "ours (s)" "find (s)" ratio "KiB per file" "output check"
for members in ${MEMBERS:-1000 10000}; do
    tree="$trees/unit_$members"
    [ -d "$tree" ] || python3 "$here/make_member_tree.py" "$tree" --members "$members" --files 20
    files=$(find "$tree" -type f | wc -l)
    "$program" -f "$tree" -r > "$work/ours.txt"
    check="lines $(grep -c ' | Trạng thái: ' "$work/ours.txt")"
    if [ -n "${BASELINE:-}" ]; then
        "$BASELINE" -f "$tree" -r > "$work/baseline.txt"
        cmp -s "$work/ours.txt" "$work/baseline.txt" && check="$check, same as baseline" || check="$check, DIFFERS from baseline"
    fi
    timing=$(python3 - "$runs" "$program" "$tree" <<'EOF'
import statistics, subprocess, sys, time
runs, program, tree = int(sys.argv[1]), sys.argv[2], sys.argv[3]
def wall(cmd):
    start = time.monotonic()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True)
    return time.monotonic() - start
ours_cmd, find_cmd = [program, "-f", tree, "-r"], ["find", tree, "-type", "f"]
wall(ours_cmd); wall(find_cmd)   # warm the caches
ours, peer = [], []
for _ in range(runs):
    ours.append(wall(ours_cmd))
    peer.append(wall(find_cmd))
ratio = statistics.median(a / b for a, b in zip(ours, peer))
print("%.3f %.3f %.2f" % (statistics.median(ours), statistics.median(peer), ratio))
EOF
)
    kib=$(peak_kib "$program" -f "$tree" -r)
    per_file=$(python3 -c "print('%.2f' % (($kib - $base_kib) / $files))")
    read -r ours_s find_s ratio <<< "$timing"
    printf '%-9s %10s %10s %7s %14s %s\n' "$files" "$ours_s" "$find_s" "$ratio" "$per_file" "$check"
done
echo "ratio: median of the runs' ours/find pairs (goal <= 2); peak RSS of an empty folder: $base_kib KiB"
