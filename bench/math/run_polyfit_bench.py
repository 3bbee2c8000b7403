#!/usr/bin/python3
"""Weighted degree-5 polyfit over 100,000 points: movra::math::polyfit against numpy.polyfit.

Generates the points into a temporary file, then alternates runs of the C++ driver
(bench_math_polyfit) and of numpy (this script in worker mode, numpy's weights w = 1/sigma) on
the same file. Reports median fit times, heap bytes allocated by one fit, peak RSS growth
across the fits, the time ratio, and checks that the coefficients agree to 1e-9 relative.

  bench/math/run_polyfit_bench.py [--exe DRIVER] [--points 100000] [--degree 5] [--runs 5] [--reps 11]

Runs from a fresh clone: it installs Debian's python3-numpy and what building the benchmarks
needs (so run it with /usr/bin/python3) and builds the driver in build/bench (configured when new,
RelWithDebInfo). --exe names a driver built elsewhere instead, and nothing is built.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def peak_rss_kb():
    # VmHWM belongs to the running program; getrusage's ru_maxrss would carry the peak of
    # the Python process that forked it over the exec.
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def numpy_worker(path, degree, reps, measure_memory):
    import numpy as np

    data = np.fromfile(path, dtype=np.float64).reshape(-1, 3)
    x = np.ascontiguousarray(data[:, 0])
    y = np.ascontiguousarray(data[:, 1])
    sigma = np.ascontiguousarray(data[:, 2])
    rss_before = peak_rss_kb()
    coefficients = None
    for _ in range(reps):
        start = time.perf_counter_ns()
        coefficients = np.polyfit(x, y, degree, w=1.0 / sigma)
        print("time_ns", time.perf_counter_ns() - start)
    rss_after = peak_rss_kb()
    if measure_memory:
        import tracemalloc
        tracemalloc.start()
        tracemalloc.reset_peak()
        base = tracemalloc.get_traced_memory()[0]
        np.polyfit(x, y, degree, w=1.0 / sigma)
        print("alloc_peak_bytes", tracemalloc.get_traced_memory()[1] - base)
        tracemalloc.stop()
    print("maxrss_before_kb", rss_before)
    print("maxrss_after_kb", rss_after)
    # numpy gives the highest power first.
    print("coefficients", " ".join(repr(float(c)) for c in coefficients[::-1]))


def parse(output):
    result = {"time_ns": []}
    for line in output.splitlines():
        key, _, value = line.partition(" ")
        if key == "time_ns":
            result["time_ns"].append(int(value))
        elif key == "coefficients":
            result[key] = [float(v) for v in value.split()]
        else:
            result[key] = int(value)
    return result


def run(command, env=None):
    done = subprocess.run(command, env=env, check=True, capture_output=True, text=True)
    return parse(done.stdout)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe")
    parser.add_argument("--points", type=int, default=100_000)
    parser.add_argument("--degree", type=int, default=5)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--reps", type=int, default=11)
    parser.add_argument("--numpy-worker", nargs=1, metavar="FILE", help=argparse.SUPPRESS)
    parser.add_argument("--memory", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.numpy_worker:
        numpy_worker(args.numpy_worker[0], args.degree, args.reps, args.memory)
        return 0
    subprocess.run([os.path.join(root, "scripts/setup"), "python3-numpy", "libbenchmark-dev"], check=True)
    if not args.exe:
        build = os.path.join(root, "build/bench")
        if not os.path.exists(os.path.join(build, "build.ninja")):
            subprocess.run(["cmake", "-S", root, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"],
                           check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build, "--target", "bench_math_polyfit"], check=True,
                       stdout=subprocess.DEVNULL)
        args.exe = os.path.join(build, "bench/math/bench_math_polyfit")

    import numpy as np

    # x in [-1, 1] keeps the degree-5 normal equations well conditioned; y is a known
    # polynomial plus noise of the size of each point's sigma.
    rng = np.random.default_rng(20261214)
    n = args.points
    x = rng.uniform(-1.0, 1.0, n)
    sigma = rng.uniform(0.05, 0.5, n)
    truth = [1.5, -2.0, 0.75, 3.0, -1.25, 0.5, 2.0, -0.8, 1.1, -0.6, 0.9][: args.degree + 1]
    y = np.polynomial.polynomial.polyval(x, truth) + rng.normal(0.0, 1.0, n) * sigma

    numpy_env = {k: v for k, v in os.environ.items()
                 if k not in ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")}
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "points.bin")
        np.column_stack([x, y, sigma]).astype(np.float64).tofile(path)
        cpp_runs, numpy_runs = [], []
        for r in range(args.runs):
            cpp_runs.append(run([args.exe, path, str(args.degree), str(args.reps)]))
            numpy_runs.append(run([sys.executable, os.path.abspath(__file__), "--numpy-worker", path,
                                   "--degree", str(args.degree), "--reps", str(args.reps)]
                                  + (["--memory"] if r == 0 else []), env=numpy_env))

    def summary(runs):
        # The first fit of each process warms caches and the allocator; the rest are timed.
        times = [t for run_ in runs for t in run_["time_ns"][1:]]
        return {
            "median_ms": statistics.median(times) / 1e6,
            "alloc_peak_bytes": runs[0].get("alloc_peak_bytes"),
            "rss_growth_kb": statistics.median(r["maxrss_after_kb"] - r["maxrss_before_kb"] for r in runs),
            "maxrss_kb": statistics.median(r["maxrss_after_kb"] for r in runs),
            "coefficients": runs[0]["coefficients"],
        }

    cpp, ref = summary(cpp_runs), summary(numpy_runs)
    print(f"points {n}, degree {args.degree}, {args.runs} runs x {args.reps - 1} timed fits each")
    for name, s in (("movra polyfit", cpp), ("numpy.polyfit", ref)):
        print(f"{name:14s} median {s['median_ms']:8.3f} ms   fit heap peak {s['alloc_peak_bytes']:>10} B"
              f"   peak RSS growth {s['rss_growth_kb']:>7} kB   process peak RSS {s['maxrss_kb']} kB")
    print(f"time ratio movra/numpy: {cpp['median_ms'] / ref['median_ms']:.3f}")
    print(f"heap ratio movra/numpy: {cpp['alloc_peak_bytes'] / ref['alloc_peak_bytes']:.5f}")

    worst = 0.0
    for a, b in zip(cpp["coefficients"], ref["coefficients"]):
        worst = max(worst, abs(a - b) / max(abs(a), abs(b)))
    print("coefficients movra:", " ".join(f"{c:.12g}" for c in cpp["coefficients"]))
    print("coefficients numpy:", " ".join(f"{c:.12g}" for c in ref["coefficients"]))
    print(f"largest relative difference: {worst:.3g}")
    if len(cpp["coefficients"]) != len(ref["coefficients"]) or worst > 1e-9:
        print("FAIL: coefficients differ by more than 1e-9 relative")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
