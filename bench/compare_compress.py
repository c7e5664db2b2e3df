#!/usr/bin/env python3
"""Compression benchmark: velmoran-bench compress beside Ghostscript /ebook,
qpdf and mutool clean on generated scan-like PDFs.

Run by hand (never by CI). Needs ghostscript, qpdf and mupdf-tools.

    bench/compare_compress.py [--bench build/bin/velmoran-bench] [--workdir /tmp/velmoran-bench]

For every file and tool it prints the output's bytes, largest page, pages over
1 MiB, whether it is compliant (<= 20 MiB, no page over 1 MiB), the wall time,
and the minimum and mean SSIM of every page rendered grey at 100 dpi against
the original. It also prints how fast `pagesizes` measures the originals.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import time

FILE_LIMIT = 20 * 1024 * 1024
PAGE_LIMIT = 1024 * 1024

# name -> genscan arguments
FILES = [
    ("a4_colour_20.pdf", ["--pages", "20", "--seed", "1"]),
    ("a4_grey_40.pdf", ["--pages", "40", "--grey", "--seed", "2"]),
    ("a4_mixed_60.pdf", ["--pages", "60", "--mixed", "--seed", "3"]),
    ("a3_colour_20.pdf", ["--pages", "20", "--a3", "--seed", "4"]),
    ("a3_grey_30.pdf", ["--pages", "30", "--a3", "--grey", "--seed", "5"]),
    ("a4_signed_24.pdf", ["--pages", "24", "--signature", "--seed", "6"]),
    # Pages under 1 MB but the file over 20 MB: the whole-file passes and the raster fallback.
    ("a4_lowq_60.pdf", ["--pages", "60", "--quality", "55", "--noise", "3", "--seed", "7"]),
]


def run_json(cmd):
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        return json.loads(proc.stdout.strip().splitlines()[-1])
    except (IndexError, json.JSONDecodeError):
        return {"error": proc.stderr.strip() or proc.stdout.strip()}


def timed(cmd):
    start = time.monotonic()
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    return time.monotonic() - start, proc


def tools(bench, src, out):
    return {
        "velmoran": [bench, "compress", src, out, "--strip-signatures"],
        "gs /ebook": ["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                      "-dPDFSETTINGS=/ebook", "-sOutputFile=" + out, src],
        "qpdf": ["qpdf", "--recompress-flate", "--object-streams=generate", src, out],
        "mutool clean": ["mutool", "clean", "-gggg", "-z", src, out],
    }


def mb(n):
    return "%.2f MB" % (n / 1048576.0)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--bench", default=os.path.join(here, "..", "build", "bin", "velmoran-bench"))
    parser.add_argument("--workdir", default="/tmp/velmoran-compress-bench")
    parser.add_argument("--regenerate", action="store_true")
    args = parser.parse_args()
    bench = os.path.abspath(args.bench)
    os.makedirs(args.workdir, exist_ok=True)

    for tool in ("gs", "qpdf", "mutool"):
        if not shutil.which(tool):
            sys.exit("missing peer tool: " + tool)

    originals = []
    for name, gen_args in FILES:
        path = os.path.join(args.workdir, name)
        if args.regenerate or not os.path.exists(path):
            info = run_json([bench, "genscan", path] + gen_args)
            if "error" in info:
                sys.exit("genscan failed: %s" % info["error"])
        originals.append(path)

    print("== pagesizes throughput (warm cache, best of 3)")
    total_bytes = 0
    total_seconds = 0.0
    for path in originals:
        best = None
        for _ in range(3):
            info = run_json([bench, "pagesizes", path])
            best = info["seconds"] if best is None else min(best, info["seconds"])
        size = os.path.getsize(path)
        total_bytes += size
        total_seconds += best
        print("%-20s %10s %7.3f s %8.0f MB/s" % (os.path.basename(path), mb(size), best, size / 1048576.0 / best))
    print("%-20s %10s %7.3f s %8.0f MB/s" % ("all", mb(total_bytes), total_seconds,
                                             total_bytes / 1048576.0 / total_seconds))

    header = "%-14s %10s %11s %6s %9s %8s %8s %8s" % ("tool", "bytes", "largest pg", ">1MB", "compliant",
                                                      "seconds", "SSIM min", "mean")
    for src in originals:
        details = run_json([bench, "pagesizes", src])
        print()
        print("== %s: %s, %d pages, largest page %s, %d pages over 1 MB" % (
            os.path.basename(src), mb(os.path.getsize(src)), details["total_pages"],
            mb(details["max_page_size"]), len(details["over_pages"])))
        print(header)
        stem = os.path.splitext(os.path.basename(src))[0]
        for tool, cmd in tools(bench, src, "").items():
            out = os.path.join(args.workdir, "%s.%s.pdf" % (stem, tool.split()[0]))
            if os.path.exists(out):
                os.remove(out)
            cmd = tools(bench, src, out)[tool]
            seconds, proc = timed(cmd)
            if not os.path.exists(out):
                print("%-14s %10s %11s %6s %9s %8.2f %8s %8s" % (tool, "-", "-", "-", "no", seconds, "-", "-"))
                continue
            size = os.path.getsize(out)
            pages = run_json([bench, "pagesizes", out])
            sim = run_json([bench, "ssim", src, out, "--dpi", "100"])
            over = len(pages.get("over_pages", []))
            compliant = pages.get("valid") and size <= FILE_LIMIT and over == 0
            print("%-14s %10d %11s %6d %9s %8.2f %8.4f %8.4f" % (
                tool, size, mb(pages.get("max_page_size", 0)), over, "yes" if compliant else "no", seconds,
                sim.get("min_ssim", float("nan")), sim.get("mean_ssim", float("nan"))))


if __name__ == "__main__":
    main()
