#!/usr/bin/env bash
# Recursive preview and rename of 1,000 member folders x 20 files, beside `find`.
# usage: bench/rename_compare.sh [BUILD_DIR]   (run by hand)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"

python3 "$here/make_member_tree.py" "$work/tree" --members 1000 --files 20
find "$work/tree" -type f > /dev/null   # warm the cache

best() {   # best of 5 wall times of a command, in seconds
  local best=999 t
  for _ in 1 2 3 4 5; do
    t=$( { /usr/bin/time -f %e "$@" > /dev/null; } 2>&1 | tail -1 )
    best=$(python3 -c "print(min($best, $t))")
  done
  echo "$best"
}

find_s=$(best find "$work/tree" -type f)
scan_json=$("$build/bin/velmoran-bench" scan "$work/tree" --recursive)
scan_s=$(best "$build/bin/velmoran-bench" scan "$work/tree" --recursive)
echo "scan: $scan_json"
rename_s=$( { /usr/bin/time -f %e "$build/bin/velmoran" -f "$work/tree" -r -e > "$work/rename.log" || true; } 2>&1 | tail -1 )
renamed=$(grep -c 'THÀNH CÔNG' "$work/rename.log" || true)

printf '%-34s %10s\n' "what" "seconds"
printf '%-34s %10s\n' "find -type f (best of 5)" "$find_s"
printf '%-34s %10s\n' "velmoran-bench scan -r (best of 5)" "$scan_s"
printf '%-34s %10s\n' "velmoran -f ROOT -r -e ($renamed renamed)" "$rename_s"
python3 -c "print('scan / find = %.2f (goal <= 3)' % ($scan_s / max($find_s, 0.001)))"
