#!/usr/bin/env python3
"""Writes a party committee of scanned member dossiers, for the audit benchmark.

usage: make_audit_unit.py ROOT [--members 50] [--files 10] [--pages 10] [--bench PATH]

ROOT gets cells "Chi bo 01", "Chi bo 02", ... of ten member folders each; every
member folder holds --files scanned PDFs of --pages pages, copied from a few
distinct scans made with `velmoran-bench genscan` (200 and 300 dpi, colour and
grey). Two member folders have bad names and one citizen number is used twice.
"""
import argparse
import os
import shutil
import subprocess
import tempfile

NAMES = ["01 scan", "02 Ly lich", "03", "04", "05 QD ket nap", "07a", "19", "37 Don xin vao Dang",
         "6123", "6124", "6125", "38", "39", "46", "47", "48", "49", "50", "75", "85"]
SCANS = [["--dpi", "200"], ["--dpi", "200", "--grey"], ["--dpi", "300", "--grey"], ["--dpi", "200", "--mixed"],
         ["--dpi", "250"], ["--dpi", "200", "--quality", "80"]]


def member_name(m):
    if m == 7:
        return "12345_Sai cu phap"
    if m == 23:
        return "Nguyen Van Khong So"
    number = 10 ** 11 + (5 if m == 41 else m)   # member 41 repeats member 5's number
    return "%012d_Nguyen Van %d" % (number, m)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("root")
    ap.add_argument("--members", type=int, default=50)
    ap.add_argument("--files", type=int, default=10)
    ap.add_argument("--pages", type=int, default=10)
    ap.add_argument("--bench", default=os.path.join(here, "..", "build", "bin", "velmoran-bench"))
    a = ap.parse_args()

    with tempfile.TemporaryDirectory() as scans:
        sources = []
        for i, extra in enumerate(SCANS):
            path = os.path.join(scans, "scan%d.pdf" % i)
            subprocess.run([a.bench, "genscan", path, "--pages", str(a.pages), "--seed", str(i + 1)] + extra,
                           check=True, stdout=subprocess.DEVNULL)
            sources.append(path)
        total = 0
        for m in range(a.members):
            member = os.path.join(a.root, "Chi bo %02d" % (m // 10 + 1), member_name(m))
            os.makedirs(member, exist_ok=True)
            for f in range(a.files):
                name = NAMES[f % len(NAMES)] + ("" if f < len(NAMES) else " %d" % f) + ".pdf"
                target = os.path.join(member, name)
                shutil.copyfile(sources[(m + f) % len(sources)], target)
                total += os.path.getsize(target)
    print("%d member folders, %d PDFs, %d bytes" % (a.members, a.members * a.files, total))


if __name__ == "__main__":
    main()
