#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The performance targets in one run: each benchmark that measures one prints its ratio or time,
# and this collects those lines with the machine's load before and after.
# Usage: bench/targets.sh [build dir]   (configured with -DPELORIN_BENCH=ON)
set -euo pipefail
build=${1:-build}
cmake --build "$build" --target bench_program bench_messagestore bench_detailsearch >/dev/null
uptime
{
    "$build/bench/bench_program"
    "$build/bench/bench_messagestore" --benchmark_filter='SequentialRead|PurgeThenReload'
    "$build/bench/bench_detailsearch" --benchmark_filter='OneString|QueryBar|Sort/3|TextSortKeys|Csv'
} 2>/dev/null | grep -E 'target|with the store|\(best of' || true
uptime
