#!/usr/bin/python3
"""Converter memory by the shape of the document: the peak resident set of a whole
`recsheet IN.zdat OUT.csv` run against the size of IN, for shapes that can make an import
hold far more than the document:

  nested     folders nested one in the other, a data point in each (each path repeats the
             names of all folders around it)
  longname   one folder with a name of a megabyte around many data points
  deepest    a recording's rows, then folders nested as deep as their paths are taken for a
             document of that size
  attributes one row with millions of attributes of distinct names
  recording  a recording as the server writes it, for comparison (as import_bench.py)

Each shape is converted --runs times; reports the median peak resident set (the figure
/usr/bin/time -v gives as its maximum resident set size), what it grew over the program's own
(the peak of converting an empty recording), the ratio of that growth to the document's size,
and whether the conversion succeeded or refused the document.

  bench/recsheet/shapes_bench.py [--exe RECSHEET] [--runs 3] [--shape NAME]...

Builds the program in build/bench as export_bench.py does; --exe names a recsheet built
elsewhere instead, and nothing is built.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from export_bench import build_program  # noqa: E402
from import_bench import write_document  # noqa: E402

HEAD = '<?xml version="1.0"?><zdat version="2.1"><measurement localtime="2024-03-05T10:30:12.250000"/>'
DATA_POINT = '<data name="d" type="81" bank="6" size="1"/>'


def nested_folders(f, depth):
    f.write("<structure>")
    f.write(('<folder name="f">' + DATA_POINT) * depth)
    f.write("</folder>" * depth)
    f.write("</structure>")


def write_shape(path, shape):
    if shape == "empty":
        write_document(path, 0, 20)
        return
    if shape == "recording":
        write_document(path, 100000, 20)
        return
    with open(path, "w") as f:
        f.write(HEAD)
        if shape == "nested":
            nested_folders(f, 34000)
        elif shape == "longname":
            f.write('<structure><folder name="%s">' % ("n" * 1000000))
            f.write(DATA_POINT * 200)
            f.write("</folder></structure>")
        elif shape == "deepest":
            f.write('<samples><value path=":f:d"/>')
            f.write("".join('<row dtime="%07d.000000">%d</row>' % (i, i) for i in range(100000)))
            f.write("</samples>")
            nested_folders(f, 2000)
        elif shape == "attributes":
            f.write('<samples><value path=":a"/><row dtime="0000000.000000"')
            for start in range(0, 5000000, 100000):
                f.write("".join(' a%d=""' % i for i in range(start, start + 100000)))
            f.write(">1</row></samples>")
        f.write('<summary interval="100" samples="1"/></zdat>')


def converted(exe, document, output):
    """Exit status and peak resident set (KiB) of one conversion without a display."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    process = subprocess.Popen([exe, document, output], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env=env)
    _, status, usage = os.wait4(process.pid, 0)
    return os.waitstatus_to_exitcode(status), usage.ru_maxrss


def main():
    shapes = ["nested", "longname", "deepest", "attributes", "recording"]
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--shape", action="append", choices=shapes)
    args = parser.parse_args()
    exe = args.exe or build_program()
    with tempfile.TemporaryDirectory() as folder:
        document = os.path.join(folder, "shape.zdat")
        output = os.path.join(folder, "shape.csv")

        def peak_of(shape):
            write_shape(document, shape)
            runs = [converted(exe, document, output) for _ in range(args.runs)]
            outcome = "converted" if all(status == 0 for status, _ in runs) else "refused (status %d)" % runs[0][0]
            return statistics.median(kib for _, kib in runs) * 1024, outcome

        own, _ = peak_of("empty")
        print("program's own peak: %.1f MB" % (own / 1e6))
        print("%-11s %10s %10s %10s %8s  %s" % ("shape", "document", "peak RSS", "growth", "ratio", "outcome"))
        for shape in args.shape or shapes:
            peak, outcome = peak_of(shape)
            size = os.path.getsize(document)
            growth = max(peak - own, 0)
            print("%-11s %7.1f MB %7.1f MB %7.1f MB %7.2fx  %s"
                  % (shape, size / 1e6, peak / 1e6, growth / 1e6, growth / size, outcome))


if __name__ == "__main__":
    main()
