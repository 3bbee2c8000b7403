#!/usr/bin/python3
"""zdat import of the converter: a 100,000-row recording with 20 values a row, against cat.

Writes the document as the server delivers it (compact XML; 10 single-precision values with
up to nine significant digits and 10 integers a row; one log file of the recording), then
alternates runs of cat and of the import driver on the same file, which stays in the page
cache. Both are timed as whole processes with their output going to a file (cat's to
/dev/null; the driver prints only its figures), never into a pipe of this script, which
would hold cat to the pipe's pace. Reports the median time and MB/s of each, the median of
the import's time over cat's taken run by run (the pairs alternate, so the ratio holds when
the machine's speed drifts), and the driver's peak resident set per imported value (whole
process, and the growth over the resident set before the import). In runs of its own the
driver also times a second import into the memory the first one left: on a virtual machine
the first touch of fresh memory can cost more than the import's own work, and the two
figures tell them apart.

  bench/recsheet/import_bench.py [--exe DRIVER] [--rows 100000] [--values 20] [--runs 7]

Runs from a fresh clone: it installs what building the benchmarks needs (scripts/setup with
libbenchmark-dev) and builds the driver in build/bench through bench/build-targets. --exe
names a driver built elsewhere instead, and nothing is installed or built.
"""
import argparse
import os
import random
import statistics
import subprocess
import tempfile
import time


def write_document(path, rows, values):
    rng = random.Random(11)
    names = ["CH%02d" % i for i in range(values)]
    with open(path, "w") as f:
        f.write('<?xml version="1.0"?><zdat version="2.1">')
        f.write('<measurement time="2024-03-05T09:30:12.250000Z" localtime="2024-03-05T10:30:12.250000" '
                'interval="100" samples="%d"/>' % rows)
        f.write('<structure><folder name="$DEVICE">')
        for i, name in enumerate(names):
            kind = 81 if i % 2 == 0 else 48
            f.write('<data name="%s" type="%d" bank="6" size="1" id="%d" linkid="0x%08x">0</data>'
                    % (name, kind, i + 1, 0x60000 + 4 * i))
        f.write('</folder></structure><samples>')
        f.write("".join('<value path=":$DEVICE:%s"/>' % name for name in names))
        chunk = []
        for r in range(rows):
            t = r * 100000 + rng.randrange(300)
            words = [("%.9g" % (rng.uniform(-500, 500))) if v % 2 == 0 else str(rng.randrange(-99999, 1000000))
                     for v in range(values)]
            chunk.append('<row dtime="%07d.%06d">%s</row>' % (t // 1000000, t % 1000000, " ".join(words)))
            if len(chunk) == 1000:
                f.write("".join(chunk))
                chunk = []
        f.write("".join(chunk))
        f.write('</samples><summary interval="100" samples="%d" serial="123456"/></zdat>' % rows)


def build_driver():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    subprocess.run([os.path.join(root, "scripts", "setup"), "libbenchmark-dev"], check=True)
    subprocess.run([os.path.join(root, "bench", "build-targets"), os.path.join(root, "build", "bench"),
                    "bench_recsheet_import"], check=True)
    return os.path.join(root, "build", "bench", "bench", "recsheet", "bench_recsheet_import")


def timed(command, sink):
    """Wall seconds of one whole process whose standard output goes to the file sink."""
    start = time.perf_counter()
    subprocess.run(command, stdout=sink, check=True)
    return time.perf_counter() - start


def driver_output(command, folder):
    """Wall seconds and the printed words of one whole run of the driver."""
    with tempfile.TemporaryFile(dir=folder) as out:
        seconds = timed(command, out)
        out.seek(0)
        return seconds, out.read().split()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe")
    parser.add_argument("--rows", type=int, default=100000)
    parser.add_argument("--values", type=int, default=20)
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    if not args.exe:
        args.exe = build_driver()

    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "recording.zdat")
        write_document(path, args.rows, args.values)
        size_mb = os.path.getsize(path) / 1e6
        cat_times, import_times, ratios, peaks, growths, warm_times = [], [], [], [], [], []
        values = 0
        with open(os.devnull, "wb") as null:
            for _ in range(args.runs):
                cat_seconds = timed(["cat", path], null)
                cat_times.append(cat_seconds)
                seconds, out = driver_output([args.exe, path], folder)
                import_times.append(seconds)
                ratios.append(seconds / cat_seconds)
                rows, values, before_kb, peak_kb = map(int, out[:4])
                warm_times.append(float(driver_output([args.exe, path, "--again"], folder)[1][5]))
                assert rows == args.rows and values == args.rows * args.values, out
                peaks.append(peak_kb * 1024 / values)
                growths.append((peak_kb - before_kb) * 1024 / values)

    cat_rate = size_mb / statistics.median(cat_times)
    import_rate = size_mb / statistics.median(import_times)
    print("document: %.1f MB, %d rows, %d values" % (size_mb, args.rows, values))
    print("cat:    median %.3f s, %.0f MB/s" % (statistics.median(cat_times), cat_rate))
    print("import: median %.3f s, %.1f MB/s; %.1fx cat's time (median of the paired runs)"
          % (statistics.median(import_times), import_rate, statistics.median(ratios)))
    print("import into reused memory: median %.3f s, %.1f MB/s"
          % (statistics.median(warm_times), size_mb / statistics.median(warm_times)))
    print("import peak memory per value: %.1f bytes (whole process), %.1f bytes (growth during the import)"
          % (statistics.median(peaks), statistics.median(growths)))


if __name__ == "__main__":
    main()
