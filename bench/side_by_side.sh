# Sourced by the bench scripts that put our figure beside a peer's: runs two
# commands in turn (ours, the peer, ours, ...) under /usr/bin/time -v and
# prints the medians of wall seconds, CPU seconds (user + system) and peak
# resident memory of each, and their ratios.
#
#   side_by_side LABEL RUNS 'CLEAN' 'OURS' 'PEER'
#
# CLEAN runs before every run (removing outputs); OURS and PEER are shell
# command lines. With SIDE_BY_SIDE_KEEP=DIR each run's "wall cpu peak_kb" line
# is kept in DIR/ours.txt and DIR/peer.txt, in the order the runs were taken.
# Needs /usr/bin/time (Debian package "time").

[ -x /usr/bin/time ] || { echo "needs /usr/bin/time" >&2; exit 1; }

# one_run CMD: prints "wall cpu peak_kb" of one run of CMD. Wall and CPU
# seconds to the millisecond (the clock of this shell, and `times` of the
# subshell that waited for CMD); the peak from /usr/bin/time.
one_run() {
    local log t0 t1 cpu
    log=$(mktemp)
    t0=${EPOCHREALTIME/,/.}
    cpu=$(/usr/bin/time -v sh -c "$1" >/dev/null 2>"$log" || exit 1; times) ||
        { cat "$log" >&2; rm -f "$log"; echo "failed: $1" >&2; exit 1; }
    t1=${EPOCHREALTIME/,/.}
    awk -F': ' -v t0="$t0" -v t1="$t1" -v cpu="$cpu" '
        /Maximum resident/ { rss = $2 }
        END {
            # times: "0m0.001s 0m0.002s" (this subshell), then user and system of its children
            split(cpu, c, "[ms\n ]+")
            printf "%.3f %.3f %d\n", t1 - t0, c[5] * 60 + c[6] + c[7] * 60 + c[8], rss }' "$log"
    rm -f "$log"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

side_by_side() {
    local label=$1 runs=$2 clean=$3 ours=$4 peer=$5 ours_log peer_log
    ours_log=$(mktemp)
    peer_log=$(mktemp)
    for _ in $(seq "$runs"); do
        eval "$clean"
        one_run "$ours" >>"$ours_log"
        eval "$clean"
        one_run "$peer" >>"$peer_log"
    done
    local ow oc om pw pc pm
    ow=$(cut -d' ' -f1 "$ours_log" | median); oc=$(cut -d' ' -f2 "$ours_log" | median); om=$(cut -d' ' -f3 "$ours_log" | median)
    pw=$(cut -d' ' -f1 "$peer_log" | median); pc=$(cut -d' ' -f2 "$peer_log" | median); pm=$(cut -d' ' -f3 "$peer_log" | median)
    awk -v l="$label" -v ow="$ow" -v oc="$oc" -v om="$om" -v pw="$pw" -v pc="$pc" -v pm="$pm" 'BEGIN {
        printf "%-34s %8.3f %8.3f %8.1f | %8.3f %8.3f %8.1f | %5.2fx %5.2fx %5.2fx\n",
               l, ow, oc, om / 1024, pw, pc, pm / 1024, ow / pw, oc / pc, om / pm }'
    if [ -n "${SIDE_BY_SIDE_KEEP:-}" ]; then
        cp "$ours_log" "$SIDE_BY_SIDE_KEEP/ours.txt"
        cp "$peer_log" "$SIDE_BY_SIDE_KEEP/peer.txt"
    fi
    rm -f "$ours_log" "$peer_log"
}

side_by_side_header() {
    printf '%-34s %8s %8s %8s | %8s %8s %8s | %6s %6s %6s\n' "" "wall s" "cpu s" "peak MB" "wall s" "cpu s" "peak MB" \
        "wall" "cpu" "peak"
    printf '%-34s %26s | %26s | %s\n' "(medians of $1 runs in turn)" "ours" "$2" "ours / peer"
}
