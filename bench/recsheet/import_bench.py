#!/usr/bin/python3
"""zdat import of the converter: a 100,000-row recording with 20 values a row, against cat.

Writes the document as the server delivers it (compact XML; 10 single-precision values with
up to nine significant digits and 10 integers a row; one log file of the recording), then
alternates runs of cat (into /dev/null) and of the import driver on the same file, which
stays in the page cache. Both are timed as whole processes. Reports the median MB/s of
each, their ratio, and the driver's peak resident set per imported value (whole process, and
the growth over the resident set before the import). In runs of its own the driver also times a
second import into the memory the first one left: on a virtual machine the first touch of fresh memory can
cost more than the import's own work, and the two figures tell them apart.

  bench/recsheet/import_bench.py [--exe DRIVER] [--rows 100000] [--values 20] [--runs 7]

Runs from a fresh clone: it installs what building the benchmarks needs (scripts/setup with
libbenchmark-dev) and builds the driver in build/bench (Release). --exe names a driver built
elsewhere instead, and nothing is installed or built.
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
    build = os.path.join(root, "build", "bench")
    subprocess.run([os.path.join(root, "scripts", "setup"), "libbenchmark-dev"], check=True)
    subprocess.run(["cmake", "-S", root, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "bench_recsheet_import"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(build, "bench", "recsheet", "bench_recsheet_import")


def timed(command):
    start = time.perf_counter()
    out = subprocess.run(command, stdout=subprocess.PIPE, check=True).stdout
    return time.perf_counter() - start, out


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
        cat_times, import_times, peaks, growths, warm_times = [], [], [], [], []
        values = 0
        for _ in range(args.runs):
            seconds, _ = timed(["cat", path])
            cat_times.append(seconds)
            seconds, out = timed([args.exe, path])
            import_times.append(seconds)
            rows, values, before_kb, peak_kb = map(int, out.split()[:4])
            warm_times.append(float(timed([args.exe, path, "--again"])[1].split()[5]))
            assert rows == args.rows and values == args.rows * args.values, out
            peaks.append(peak_kb * 1024 / values)
            growths.append((peak_kb - before_kb) * 1024 / values)

    cat_rate = size_mb / statistics.median(cat_times)
    import_rate = size_mb / statistics.median(import_times)
    print("document: %.1f MB, %d rows, %d values" % (size_mb, args.rows, values))
    print("cat:    median %.3f s, %.0f MB/s" % (statistics.median(cat_times), cat_rate))
    print("import: median %.3f s, %.1f MB/s (%.3f of cat's rate)"
          % (statistics.median(import_times), import_rate, import_rate / cat_rate))
    print("import into reused memory: median %.3f s, %.1f MB/s"
          % (statistics.median(warm_times), size_mb / statistics.median(warm_times)))
    print("import peak memory per value: %.1f bytes (whole process), %.1f bytes (growth during the import)"
          % (statistics.median(peaks), statistics.median(growths)))


if __name__ == "__main__":
    main()
