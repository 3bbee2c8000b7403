#!/usr/bin/python3
"""Converter export: a 100,000-row recording with 20 values a row converted to .xls and to
.csv by the recsheet program, against gnumeric's ssconvert writing the same table as .xls.

Writes the recording as import_bench.py does, converts it with `recsheet IN.zdat OUT.xls` and
`recsheet IN.zdat OUT.csv` from the command line without a display (so without the pauses
that only let a dialog be seen), and gives ssconvert the same table as CSV, one file per
sample sheet of 29,997 rows (a sheet holds at most 65,536 rows), merged into one workbook
with --merge-to. The three alternate, each timed as a whole process; reports the median wall
time and peak resident set of each and the ratios of ssconvert's to recsheet's, and the size
of recsheet's workbook against the sum of its record sizes (the workbook stream, the least a
file of these records can take).

  bench/recsheet/export_bench.py [--exe RECSHEET] [--rows 100000] [--values 20] [--runs 5]

Runs from a fresh clone: it installs what it needs (scripts/setup with gnumeric and
python3-xlrd) and builds the program in build/bench through bench/build-targets. --exe names a
recsheet built elsewhere instead, and nothing is built.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from import_bench import write_document  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ROWS_PER_SHEET = 29997


def build_program():
    build = os.path.join(ROOT, "build", "bench")
    subprocess.run([os.path.join(ROOT, "bench", "build-targets"), build, "recsheet"], check=True)
    return os.path.join(build, "recsheet", "ui", "recsheet")


def run(command, env=None):
    """Wall seconds and peak resident set (KiB) of one whole process."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    if status != 0:
        raise SystemExit("%s failed with status %d" % (command[0], status))
    return seconds, usage.ru_maxrss


def split_csv(table, folder):
    """The CSV table as one file per sample sheet, each with the caption line."""
    with open(table) as f:
        caption = f.readline()
        lines = f.readlines()
    parts = []
    for n, start in enumerate(range(0, len(lines), ROWS_PER_SHEET)):
        part = os.path.join(folder, "samples%d.csv" % (n + 1))
        with open(part, "w") as out:
            out.write(caption)
            out.writelines(lines[start:start + ROWS_PER_SHEET])
        parts.append(part)
    return parts


def workbook_stream_size(path):
    import xlrd.compdoc
    with open(path, "rb") as f:
        doc = xlrd.compdoc.CompDoc(f.read())
    _, _, size = doc.locate_named_stream("Workbook")
    return size


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe")
    parser.add_argument("--rows", type=int, default=100000)
    parser.add_argument("--values", type=int, default=20)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    subprocess.run([os.path.join(ROOT, "scripts", "setup"), "gnumeric", "python3-xlrd"], check=True)
    if not args.exe:
        args.exe = build_program()
    headless = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    headless.pop("DISPLAY", None)
    headless.pop("WAYLAND_DISPLAY", None)

    with tempfile.TemporaryDirectory() as folder:
        recording = os.path.join(folder, "recording.zdat")
        write_document(recording, args.rows, args.values)
        xls, csv, peer = (os.path.join(folder, n) for n in ("out.xls", "out.csv", "peer.xls"))
        run([args.exe, recording, csv], headless)
        parts = split_csv(csv, folder)
        figures = {"xls": [], "csv": [], "ssconvert": []}
        for _ in range(args.runs):
            figures["xls"].append(run([args.exe, recording, xls], headless))
            figures["csv"].append(run([args.exe, recording, csv], headless))
            figures["ssconvert"].append(run(["ssconvert", "--merge-to=" + peer] + parts))
        file_size = os.path.getsize(xls)
        stream_size = workbook_stream_size(xls)
        peer_size = os.path.getsize(peer)

    def medians(name):
        return (statistics.median(s for s, _ in figures[name]), statistics.median(k for _, k in figures[name]) / 1024)

    print("recording: %d rows x %d values, %d sample sheets" % (args.rows, args.values, len(parts)))
    peer_time, peer_memory = medians("ssconvert")
    for name in ("xls", "csv"):
        seconds, memory = medians(name)
        print("recsheet zdat->%s: median %.2f s, peak %.0f MiB; ssconvert takes %.1fx the time and %.1fx the memory"
              % (name, seconds, memory, peer_time / seconds, peer_memory / memory))
    print("ssconvert csv->xls: median %.2f s, peak %.0f MiB" % (peer_time, peer_memory))
    print("recsheet workbook: %d bytes, %.3f of the sum of its records (%d bytes); ssconvert's: %d bytes"
          % (file_size, file_size / stream_size, stream_size, peer_size))


if __name__ == "__main__":
    main()
