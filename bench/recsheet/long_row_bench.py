#!/usr/bin/python3
"""zdat import of one long row: the peak memory of the import driver for a document whose only
row holds far more words than its columns take (100 MB of words by default), with and without a
text column among the columns. The words beyond the columns are counted or dropped, never kept,
so the peak should stay a small multiple of the row's own size, not many times it.

  bench/recsheet/long_row_bench.py [--exe DRIVER] [--megabytes 100]

Builds the driver as import_bench.py does (build/bench, Release) unless --exe names one. Reports
the peak resident set of each run as /usr/bin/time -v gives it, and its ratio to the row's size.
"""
import argparse
import os
import re
import subprocess
import tempfile

import import_bench

HEAD = ('<?xml version="1.0"?><zdat version="2.1"><structure><folder name="$DEVICE">'
        '<data name="A" type="81" bank="5" size="1" id="1" linkid="0x00050000">0</data>'
        '<data name="T" type="17" bank="3" size="16" id="2" linkid="0x00030000"></data>'
        '<data name="N" type="48" bank="5" size="1" id="3" linkid="0x00050004">0</data>'
        '</folder></structure><samples>')
COLUMNS = {"a number and a text": ["A", "T"], "two numbers": ["A", "N"]}


def write_document(path, columns, row_bytes):
    with open(path, "w") as f:
        f.write(HEAD)
        f.write("".join('<value path=":$DEVICE:%s"/>' % c for c in columns))
        f.write('<row dtime="0000000.000000">')
        chunk = "1 " * (1 << 20)
        for _ in range(row_bytes // len(chunk)):
            f.write(chunk)
        f.write("</row></samples></zdat>")


def peak_kb(exe, path):
    run = subprocess.run(["/usr/bin/time", "-v", exe, path], stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True, check=True)
    return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr).group(1))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe")
    parser.add_argument("--megabytes", type=int, default=100)
    args = parser.parse_args()
    exe = args.exe or import_bench.build_driver()
    row_bytes = args.megabytes << 20
    with tempfile.TemporaryDirectory() as folder:
        for name, columns in COLUMNS.items():
            path = os.path.join(folder, "row.zdat")
            write_document(path, columns, row_bytes)
            peak = peak_kb(exe, path)
            print("one row of %d MB, columns %s: peak %.0f MB (%.2f times the row)"
                  % (args.megabytes, name, peak / 1024, peak * 1024 / row_bytes))


if __name__ == "__main__":
    main()
