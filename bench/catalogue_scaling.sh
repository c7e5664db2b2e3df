#!/usr/bin/env bash
# Loading and saving generated rule catalogues of growing size: seconds per size
# (a linear load keeps seconds per 1000 rules flat).
# usage: bench/catalogue_scaling.sh [BUILD_DIR]   (run by hand)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
bench="$build/bin/velmoran-bench"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

printf '%-8s %10s %10s %14s\n' "rules" "load s" "save s" "s per 1000"
for n in 5000 50000 300000; do
  python3 - "$n" "$work/rules.json" <<'PY'
import json, sys
n = int(sys.argv[1])
rules = {f"{i}x": f"{i}.Quy_tac_so_{i}" for i in range(n, 0, -1)}
open(sys.argv[2], "w", encoding="utf-8").write(json.dumps(rules, ensure_ascii=False, indent=2))
PY
  "$bench" catalogue "$work/rules.json" | python3 -c "
import json, sys
r = json.load(sys.stdin)
print('%-8d %10.3f %10.3f %14.4f' % ($n, r['load_seconds'], r['save_seconds'], r['seconds'] * 1000 / $n))"
done
