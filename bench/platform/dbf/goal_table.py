#!/usr/bin/env python3
"""The engine's operations against the better SQLite setting.

Runs engine_vs_sqlite_bench (one or more builds of it) at each number of
records asked for and prints, per operation, the engine's CPU time divided by
the CPU time of the faster SQLite setting (its defaults or memory-mapped
reads), for NTX and CDX, held alone and shared; below 1 the engine is faster.
Where the benchmark has a floor (appending, scanning), the ratio to the floor
is printed beside it. With several runs, the median of the runs' ratios and
their range; the machine's load is printed before and after every run.

  bench/platform/dbf/goal_table.py build-rel/bench/engine_vs_sqlite_bench
  bench/platform/dbf/goal_table.py --records 1000000 10000000 --runs 3 BENCH
  bench/platform/dbf/goal_table.py --filter '/shared/' NEW_BENCH OLD_BENCH

With two builds, the runs alternate between them (run 1 of each, then run 2
of each, ...) and a last column gives the first build's ratio divided by the
second's. The benchmark's own rounds against the floors are left out unless
--filter asks for them.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

SIDES = ("ntx", "cdx", "sqlite", "sqlite-mmap", "floor")


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def run_once(bench, records, pattern):
    """CPU seconds of every side of every operation: {operation: {side: s}}."""
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
        path = out.name
    try:
        env = dict(os.environ, QV_BENCH_RECORDS=str(records))
        before = load()
        subprocess.run([bench, "--benchmark_filter=" + pattern, "--benchmark_out=" + path,
                        "--benchmark_out_format=json"], env=env, check=True, stdout=subprocess.DEVNULL)
        print(f"  {bench} at {records:,} records: load {before} -> {load()}", file=sys.stderr)
        with open(path) as f:
            report = json.load(f)
    finally:
        os.unlink(path)
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    times = {}
    for b in report["benchmarks"]:
        if b.get("error_occurred"):
            continue
        name = b["run_name"].split("/iterations:")[0]
        operation, _, side = name.rpartition("/")
        if side not in SIDES:
            continue
        times.setdefault(operation, {})[side] = b["cpu_time"] * scale[b["time_unit"]]
    return times


def ratios(times):
    """{operation: {column: ratio}} for one run."""
    result = {}
    for operation, sides in times.items():
        sqlite = [sides[s] for s in ("sqlite", "sqlite-mmap") if s in sides]
        row = {}
        for engine in ("ntx", "cdx"):
            if engine not in sides:
                continue
            if sqlite:
                row[engine + "/sqlite"] = sides[engine] / min(sqlite)
            if "floor" in sides:
                row[engine + "/floor"] = sides[engine] / sides["floor"]
        if sqlite:
            row["best sqlite"] = 0 if sides.get("sqlite", 1e99) <= sides.get("sqlite-mmap", 1e99) else 1
        if row:
            result[operation] = row
    return result


def summarize(runs):
    """Median and range of each ratio over the runs; the best SQLite setting as most runs found it."""
    table = {}
    for run in runs:
        for operation, row in run.items():
            for column, value in row.items():
                table.setdefault(operation, {}).setdefault(column, []).append(value)
    return table


def cell(values):
    if not values:
        return "-"
    median = statistics.median(values)
    if len(values) == 1:
        return f"{median:.2f}"
    return f"{median:.2f} ({min(values):.2f}-{max(values):.2f})"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("bench", nargs="+", help="engine_vs_sqlite_bench program(s)")
    parser.add_argument("--records", type=int, nargs="+", default=[1000000])
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--filter", default="^(Append|BuildIndex|Seek|Skip|Scan)",
                        help="benchmark filter (default: every operation, not the rounds)")
    args = parser.parse_args()

    columns = ("ntx/sqlite", "cdx/sqlite", "ntx/floor", "cdx/floor")
    for records in args.records:
        results = [[] for _ in args.bench]
        for _ in range(args.runs):
            for i, bench in enumerate(args.bench):
                results[i].append(ratios(run_once(bench, records, args.filter)))
        tables = [summarize(runs) for runs in results]
        for bench, table in zip(args.bench, tables):
            print(f"\n{bench}: {records:,} records, {args.runs} run(s); engine CPU time / best reference "
                  f"(median (lowest-highest)); below 1 the engine is faster")
            print(f"{'operation':32} {'best sqlite':12}" + "".join(f" {c:>20}" for c in columns))
            for operation, row in table.items():
                best = row.get("best sqlite", [])
                setting = "-" if not best else ("mmap" if statistics.median(best) >= 0.5 else "defaults")
                print(f"{operation:32} {setting:12}" + "".join(f" {cell(row.get(c, [])):>20}" for c in columns))
        if len(args.bench) == 2:
            first, second = tables
            print(f"\n{records:,} records: ratio to SQLite of {args.bench[0]} / that of {args.bench[1]} "
                  "(medians; below 1 the first is nearer SQLite)")
            print(f"{'operation':32} {'ntx':>8} {'cdx':>8}")
            for operation, row in first.items():
                other = second.get(operation, {})
                out = []
                for c in ("ntx/sqlite", "cdx/sqlite"):
                    if row.get(c) and other.get(c):
                        out.append(f"{statistics.median(row[c]) / statistics.median(other[c]):8.2f}")
                    else:
                        out.append(f"{'-':>8}")
                print(f"{operation:32} " + " ".join(out))


if __name__ == "__main__":
    main()
