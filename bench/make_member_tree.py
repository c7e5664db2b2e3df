#!/usr/bin/env python3
"""Writes a unit tree of member folders with scanned-file names, for the rename benchmark.

usage: make_member_tree.py ROOT [--members 1000] [--files 20] [--all-ready]
With --all-ready every file has a code of its own, so every file is to be renamed.
"""
import argparse
import os

NAMES = ["01 scan", "02 Ly lich", "03", "05 QD ket nap", "07 scan (1)", "07a", "18 Giay xac nhan",
         "37 Don xin vao Dang", "61 2023", "61 2024", "6125", "70sc", "86dh Bang dai hoc", "86ta",
         "87luong", "104", "105 khac", "2023 bao cao", "anh the", "99 CV"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("root")
    ap.add_argument("--members", type=int, default=1000)
    ap.add_argument("--files", type=int, default=20)
    ap.add_argument("--all-ready", action="store_true")
    a = ap.parse_args()
    for m in range(a.members):
        cell = os.path.join(a.root, "Chi bo %02d" % (m // 50 + 1))
        member = os.path.join(cell, "%012d_Nguyen Van %d" % (10 ** 11 + m, m))
        os.makedirs(member, exist_ok=True)
        for f in range(a.files):
            if a.all_ready:
                name = "%02d scan" % (f + 1)
            else:
                name = NAMES[f % len(NAMES)] + ("" if f < len(NAMES) else " %d" % f)
            open(os.path.join(member, name + ".pdf"), "wb").close()


if __name__ == "__main__":
    main()
