#!/usr/bin/env bash
# Recursive preview and rename of a unit of 1,000 member folders x 20 files, beside `find`.
# usage: bench/rename_compare.sh [BUILD_DIR]   (run by hand; needs hyperfine)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"

python3 "$here/make_member_tree.py" "$work/tree" --members 1000 --files 20
find "$work/tree" -type f > /dev/null   # warm the cache

mean_of() {   # mean wall seconds over 20 runs
  hyperfine -N --warmup 3 -r 20 --export-json "$work/h.json" "$1" > /dev/null
  python3 -c "import json; print('%.4f' % json.load(open('$work/h.json'))['results'][0]['mean'])"
}

find_s=$(mean_of "find $work/tree -type f")
scan_s=$(mean_of "$build/bin/velmoran-bench scan $work/tree --recursive")
echo "scan: $("$build/bin/velmoran-bench" scan "$work/tree" --recursive)"
python3 "$here/make_member_tree.py" "$work/ready" --members 1000 --files 20 --all-ready
start=$(date +%s.%N)
"$build/bin/velmoran" -f "$work/ready" -r -e > "$work/rename.log" || true
rename_s=$(python3 -c "print('%.2f' % ($(date +%s.%N) - $start))")
renamed=$(grep -c 'THÀNH CÔNG' "$work/rename.log" || true)

printf '%-44s %10s\n' "what" "seconds"
printf '%-44s %10s\n' "find ROOT -type f (mean of 20)" "$find_s"
printf '%-44s %10s\n' "velmoran-bench scan ROOT --recursive (mean)" "$scan_s"
printf '%-44s %10s\n' "velmoran -f ROOT -r -e ($renamed renamed)" "$rename_s"
python3 -c "print('scan / find = %.2f (goal <= 3)' % ($scan_s / $find_s))"
