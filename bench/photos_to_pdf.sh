#!/usr/bin/env bash
# Photos to PDF beside img2pdf: `velmoran-bench img2pdf` (the converter's
# "images to PDF" tab: original page size, the quality given) against
# `img2pdf` on generated camera-like 12 MP JPEGs (texture, noise, a few grey
# ones, a few stored sideways with an EXIF orientation). img2pdf embeds the
# JPEGs as they are; we re-encode at the quality chosen. Then the checks:
# page counts, qpdf --check, the grey photos stored as DeviceGray, and, given
# BEFORE=a velmoran-bench of another build, page sizes (orientation applied)
# and SSIM of our PDF against that build's. (img2pdf sizes pages by each
# JPEG's density and turns them with /Rotate: its sizes are not ours.)
#
#   bench/photos_to_pdf.sh [BUILD_DIR]   (COUNT=50 QUALITY="85 100" RUNS=5 by default)
set -euo pipefail

build=${1:-build}
bench=$build/bin/velmoran-bench
runs=${RUNS:-5}
count=${COUNT:-50}
qualities=${QUALITY:-"85 100"}
[ -x "$bench" ] || { echo "build velmoran-bench first ($bench)" >&2; exit 1; }
for tool in img2pdf qpdf pdfinfo pdfimages; do
    command -v $tool >/dev/null || { echo "needs $tool" >&2; exit 1; }
done
. "$(dirname "$0")/side_by_side.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photos=${PHOTOS:-$work/photos}
[ -d "$photos" ] || "$bench" genphotos "$photos" --count "$count" >/dev/null
set -- "$photos"/*.jpg
echo "$# photos, $(du -sm "$photos" | cut -f1) MB; load: $(uptime | sed 's/.*load average: //')"

side_by_side_header "$runs" img2pdf
for q in $qualities; do
    side_by_side "quality $q" "$runs" "rm -f '$work/ours.pdf' '$work/peer.pdf'" \
        "'$bench' img2pdf '$work/ours.pdf' $* --quality $q" "img2pdf $* -o '$work/peer.pdf'"
done

# The checks, on one more run of each at the first quality.
q=${qualities%% *}
"$bench" img2pdf "$work/ours.pdf" "$@" --quality "$q" >/dev/null
img2pdf "$@" -o "$work/peer.pdf"
sizes() { pdfinfo -f 1 -l 100000 "$1" | grep '^Page.*size' | sed 's/^Page *[0-9]* size: *//'; }
echo
echo "pages: ours $(pdfinfo "$work/ours.pdf" | awk '/^Pages/ { print $2 }'), img2pdf $(pdfinfo "$work/peer.pdf" | awk '/^Pages/ { print $2 }')"
qpdf --check "$work/ours.pdf" >/dev/null 2>&1 && echo "qpdf --check: ok" || echo "qpdf --check: FAILED"
greys=$(pdfimages -list "$work/ours.pdf" | awk 'NR > 2 && $6 == "gray"' | wc -l)
peer_greys=$(pdfimages -list "$work/peer.pdf" | awk 'NR > 2 && $6 == "gray"' | wc -l)
echo "grey images: ours $greys, img2pdf $peer_greys (img2pdf keeps each JPEG's own colour space)"
echo "bytes: ours $(stat -c %s "$work/ours.pdf"), img2pdf $(stat -c %s "$work/peer.pdf")"
if [ -n "${BEFORE:-}" ]; then
    "$BEFORE" img2pdf "$work/before.pdf" "$@" --quality "$q" >/dev/null
    if diff <(sizes "$work/before.pdf") <(sizes "$work/ours.pdf") >/dev/null; then
        echo "page sizes: the same as $BEFORE's, page for page"
    else
        echo "page sizes: DIFFER from $BEFORE's"
    fi
    echo "SSIM against $BEFORE's output: $("$bench" ssim "$work/before.pdf" "$work/ours.pdf" --dpi 24)"
    echo "bytes before: $(stat -c %s "$work/before.pdf")"
fi
