#!/usr/bin/env bash
# The link's exchange of a 100-byte read against the emulated device, and the bare line with
# the same bytes as its peer: unthrottled (host CPU and allocations per exchange) and held to
# 38400 baud (also the fraction of the line's limit that the exchanges reach). Medians of
# RUNS repetitions.
#   bench/ktprot/run.sh [BUILD_DIR] [RUNS]
# BUILD_DIR defaults to build/bench (configured through bench/build-targets).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/bench}
runs=${2:-5}

bench/build-targets "$build" bench_ktprot_link
"$build/bench/ktprot/bench_ktprot_link" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true |
  grep -E "^Benchmark|_median"
