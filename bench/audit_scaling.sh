#!/usr/bin/env bash
# The audit of a generated committee (50 member folders x 10 scanned PDFs x 10 pages)
# and of half of it, warm, on two cores: seconds against total PDF bytes.
# usage: bench/audit_scaling.sh [BUILD_DIR]   (run by hand; writes a few GB under /tmp)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
bench="$build/bin/velmoran-bench"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

printf '%-8s %14s %10s %10s\n' "members" "pdf bytes" "best s" "MB/s"
for members in 25 50; do
  root="$work/unit$members"
  python3 "$here/make_audit_unit.py" "$root" --members "$members" --bench "$bench" > /dev/null
  bytes=$(find "$root" -name '*.pdf' -printf '%s\n' | awk '{s += $1} END {printf "%.0f\n", s}')
  taskset -c 0,1 "$bench" audit "$root" > /dev/null   # warm the cache
  best=""
  for _ in 1 2 3 4 5; do
    s=$(taskset -c 0,1 "$bench" audit "$root" | python3 -c 'import json,sys; print(json.load(sys.stdin)["seconds"])')
    best=$(python3 -c "print(min(float('$s'), float('${best:-1e9}')))")
  done
  printf '%-8s %14s %10.2f %10.0f\n' "$members" "$bytes" "$best" "$(python3 -c "print($bytes / 1048576 / $best)")"
  rm -rf "$root"
done
