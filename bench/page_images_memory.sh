#!/usr/bin/env bash
# Memory of page images beside pdftoppm: `velmoran-bench pdf2img` (the
# converter's "PDF to images" tab: every page as JPEG at 300 dpi) against
# `pdftoppm -jpeg -r 300` on generated 200 dpi scans of 30 and 120 pages
# (peak memory should not grow with the pages), then the page manager's
# thumbnails (`velmoran-bench pages --no-save`, 72 dpi) against
# `pdftoppm -r 72 -png` on 96 dpi scans of 100 and 400 pages. Checks: as
# many images as pages, each of the size pdftoppm draws; given BEFORE=a
# velmoran-bench of another build, our images byte for byte against its.
#
#   bench/page_images_memory.sh [BUILD_DIR]   (RUNS=3 by default)
set -euo pipefail

build=${1:-build}
bench=$build/bin/velmoran-bench
runs=${RUNS:-3}
[ -x "$bench" ] || { echo "build velmoran-bench first ($bench)" >&2; exit 1; }
command -v pdftoppm >/dev/null || { echo "needs pdftoppm" >&2; exit 1; }
command -v identify >/dev/null || { echo "needs identify (ImageMagick)" >&2; exit 1; }
. "$(dirname "$0")/side_by_side.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "load: $(uptime | sed 's/.*load average: //')"

side_by_side_header "$runs" pdftoppm
for pages in 30 120; do
    in=$work/scan$pages.pdf
    "$bench" genscan "$in" --pages "$pages" --dpi 200 --seed "$pages" >/dev/null
    clean="rm -rf '$work/ours' '$work/peer'; mkdir '$work/ours' '$work/peer'"
    side_by_side "pdf2img 300 dpi, $pages pages" "$runs" "$clean" \
        "'$bench' pdf2img '$in' '$work/ours' --dpi 300" "pdftoppm -jpeg -r 300 '$in' '$work/peer/p'"
    eval "$clean"
    "$bench" pdf2img "$in" "$work/ours" --dpi 300 >/dev/null
    pdftoppm -jpeg -r 300 "$in" "$work/peer/p"
    ours_sizes=$(identify -format '%wx%h\n' "$work"/ours/*.jpg | sort | uniq -c | tr '\n' ' ')
    peer_sizes=$(identify -format '%wx%h\n' "$work"/peer/*.jpg | sort | uniq -c | tr '\n' ' ')
    echo "    images: ours $(ls "$work/ours" | wc -l) [$ours_sizes], pdftoppm $(ls "$work/peer" | wc -l) [$peer_sizes]"
    if [ -n "${BEFORE:-}" ]; then
        rm -rf "$work/before"; mkdir "$work/before"
        "$BEFORE" pdf2img "$in" "$work/before" --dpi 300 >/dev/null
        diff -r "$work/before" "$work/ours" >/dev/null && echo "    byte for byte the images of $BEFORE" ||
            echo "    images DIFFER from $BEFORE's"
    fi
    rm -f "$in"
done
for pages in 100 400; do
    in=$work/thumbs$pages.pdf
    "$bench" genscan "$in" --pages "$pages" --dpi 96 --seed "$pages" >/dev/null
    side_by_side "thumbnails 72 dpi, $pages pages" "$runs" "rm -rf '$work/peer'; mkdir '$work/peer'" \
        "'$bench' pages '$in' --no-save" "pdftoppm -png -r 72 '$in' '$work/peer/p'"
    rm -f "$in"
done
