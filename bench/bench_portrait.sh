#!/usr/bin/env bash
# Portrait photos end to end (decode, detect, cut, encode under 5,000,000 bytes,
# write) on generated 4000x3000 phone-size JPEGs, against a bare OpenCV
# pipeline (one cascade pass, one encode). Run by hand:
#   bench/bench_portrait.sh [BUILD_DIR] [PHOTOS]
set -euo pipefail

src_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$(cd "${1:-$src_dir/build}" && pwd)"
photos="${2:-50}"
bench="$build_dir/bin/velmoran-bench"
cascade="$build_dir/bin/resources/haarcascade_frontalface_alt2.xml"
[ -x "$bench" ] || { echo "build first: $bench missing" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine missing" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Helper programs: the photo generator and the bare OpenCV pipeline.
cat >"$work/tools.cpp" <<'EOF'
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <cstdio>
#include <string>
// gen SAMPLE OUT_DIR N : N photos 4000x3000, the sample portrait at a varying
//                        place, sensor-like noise; plus flat.jpg without a face
// bare CASCADE IN OUT  : decode, one detection pass, cut, encode at 95
int main(int argc, char **argv)
{
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "gen" && argc == 5) {
        const cv::Mat sample = cv::imread(argv[2], cv::IMREAD_COLOR);
        const int n = std::stoi(argv[4]);
        cv::Mat portrait;
        cv::resize(sample, portrait, {3000, 3000}, 0, 0, cv::INTER_CUBIC);
        for (int i = 0; i < n; ++i) {
            cv::Mat photo(3000, 4000, CV_8UC3, cv::Scalar(180, 190, 200));
            portrait.copyTo(photo(cv::Rect(i * 1000 / std::max(1, n - 1), 0, 3000, 3000)));
            cv::Mat noise(photo.size(), CV_16SC3);
            cv::RNG rng(i + 1);
            rng.fill(noise, cv::RNG::NORMAL, 0, 6);
            cv::Mat noisy;
            photo.convertTo(noisy, CV_16SC3);
            noisy += noise;
            noisy.convertTo(photo, CV_8UC3);
            char name[64];
            std::snprintf(name, sizeof name, "/photo_%02d.jpg", i + 1);
            cv::imwrite(argv[3] + std::string(name), photo, {cv::IMWRITE_JPEG_QUALITY, 92});
        }
        cv::Mat flat(3000, 4000, CV_8UC3, cv::Scalar(128, 128, 128));
        cv::imwrite(argv[3] + std::string("/flat.jpg"), flat, {cv::IMWRITE_JPEG_QUALITY, 92});
        return 0;
    }
    if (cmd == "bare" && argc == 5) {
        cv::CascadeClassifier cascade(argv[2]);
        const cv::Mat img = cv::imread(argv[3], cv::IMREAD_COLOR);
        cv::Mat grey;
        cv::cvtColor(img, grey, cv::COLOR_BGR2GRAY);
        std::vector<cv::Rect> faces;
        cascade.detectMultiScale(grey, faces, 1.05, 3, 0, {int(img.cols * 0.08), int(img.rows * 0.08)});
        const cv::Rect box = faces.empty() ? cv::Rect(0, 0, img.cols, img.rows) : faces[0];
        return cv::imwrite(argv[4], img(box), {cv::IMWRITE_JPEG_QUALITY, 95}) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: gen SAMPLE OUT_DIR N | bare CASCADE IN OUT\n");
    return 2;
}
EOF
g++ -O2 -std=c++17 "$work/tools.cpp" -o "$work/tools" $(pkg-config --cflags --libs opencv4)
"$work/tools" gen "$src_dir/tests/data/astronaut.png" "$work" "$photos" 2>/dev/null

json_field() { sed -E "s/.*\"$1\":(\[[^]]*\]|[^,}]*).*/\1/" <<<"$2"; }

median_s() {  # hyperfine median in seconds of a command
    hyperfine --style none --warmup 2 --runs 15 --export-json "$work/h.json" "$1" >/dev/null 2>&1
    grep -m1 '"median"' "$work/h.json" | sed -E 's/.*: *([0-9.e-]+).*/\1/'
}

one="$work/photo_01.jpg"
printf 'input: %s photos 4000x3000, %s bytes each (first)\n' "$photos" "$(stat -c %s "$work/photo_01.jpg")"
printf '%-38s %9s %9s %6s %10s  %s\n' "case" "median s" "in-proc s" "found" "JPEG bytes" "box"
for input in "$one" "$work/flat.jpg"; do
    report="$("$bench" portrait "$input" "$work/out.jpg" 2>/dev/null)"
    med="$(median_s "$bench portrait $input $work/out.jpg")"
    inner=()
    for _ in 1 2 3 4 5 6 7; do
        inner+=("$(json_field seconds "$("$bench" portrait "$input" "$work/out.jpg" 2>/dev/null)")")
    done
    inner_med="$(printf '%s\n' "${inner[@]}" | sort -g | sed -n 4p)"
    label="velmoran-bench portrait $(basename "$input")"
    printf '%-38s %9.3f %9.3f %6s %10s  %s\n' "$label" "$med" "$inner_med" \
        "$(json_field found "$report")" "$(json_field bytes "$report")" "$(json_field box "$report")"
done
med="$(median_s "$work/tools bare $cascade $one $work/bare.jpg")"
printf '%-38s %9.3f %9s %6s %10s\n' "bare OpenCV, one pass" "$med" "-" "-" "$(stat -c %s "$work/bare.jpg")"

start=$(date +%s.%N)
found=0
for f in "$work"/photo_*.jpg; do
    r="$("$bench" portrait "$f" "$work/batch_out.jpg" 2>/dev/null)"
    [ "$(json_field found "$r")" = true ] && found=$((found + 1))
done
end=$(date +%s.%N)
printf '%-38s %9.3f %9s %6s\n' "batch of $photos photos (total)" "$(echo "$end - $start" | bc -l)" "-" "$found/$photos"
