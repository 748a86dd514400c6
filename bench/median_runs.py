#!/usr/bin/env python3
"""Runs norvale_bench whole several times and prints each figure's median.

Every run is the whole program (all benchmarks in one process, in their usual
order), so a figure carries whatever the benchmarks before it leave behind, as
it does in an ordinary run. For every benchmark it prints each counter and the
iteration time as the median over the runs, with each run's value beside it,
and the machine's load average (1, 5 and 15 minutes) before and after each run.

    bench/median_runs.py [-n RUNS] [--program PATH] [--pin CPUS] [-- ARGS...]

ARGS go to every run of the program (a --benchmark_filter, for instance; a
filtered run is no longer the whole program's run, and the table says so).
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile


def load_average():
    with open("/proc/loadavg", encoding="ascii") as f:
        return " ".join(f.read().split()[:3])


def run_once(program, pin, extra):
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
        path = out.name
    try:
        command = [program, "--benchmark_out=" + path, "--benchmark_out_format=json", *extra]
        if pin:
            command = ["taskset", "-c", pin, *command]
        before = load_average()
        finished = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=False)
        after = load_average()
        if finished.returncode != 0:
            sys.stderr.write(finished.stderr)
            raise SystemExit(f"{program} ended with code {finished.returncode}")
        with open(path, encoding="utf-8") as f:
            report = json.load(f)
    finally:
        os.unlink(path)
    return report, before, after, finished.stderr


# Fields of a benchmark's record that are not its counters.
NOT_COUNTERS = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
    "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit", "error_occurred",
    "error_message", "label", "aggregate_name", "aggregate_unit",
}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("-n", "--runs", type=int, default=3, help="whole runs (at least 3 for a median worth quoting)")
    parser.add_argument("--program", default=os.path.join("build-bench", "bin", "norvale_bench"))
    parser.add_argument("--pin", help="processors for taskset -c (for example 2,3)")
    parser.add_argument("extra", nargs="*", help="arguments for every run")
    args = parser.parse_args()

    figures = {}  # (benchmark, figure) -> [value per run]
    errors = {}
    loads = []
    for index in range(args.runs):
        report, before, after, stderr = run_once(args.program, args.pin, args.extra)
        loads.append((before, after))
        # What the program warned about (a font that did not load, a failed benchmark).
        warnings = sorted({line for line in stderr.splitlines()
                           if any(word in line.lower() for word in ("could not", "warning", "error", "norvale_bench:"))})
        print(f"run {index + 1}: load average {before} before, {after} after", flush=True)
        for line in warnings:
            print(f"  the program said: {line}")
        for record in report.get("benchmarks", []):
            name = record["name"]
            if record.get("error_occurred"):
                errors.setdefault(name, set()).add(record.get("error_message", ""))
                continue
            figures.setdefault((name, "time_" + record.get("time_unit", "")), []).append(record["real_time"])
            for key, value in record.items():
                if key not in NOT_COUNTERS and isinstance(value, (int, float)):
                    figures.setdefault((name, key), []).append(value)

    if args.extra:
        print("note: arguments were given, so these are not runs of the whole program:", " ".join(args.extra))
    print(f"\nmedians of {args.runs} runs (each run's value in brackets)")
    width = max((len(name) for name, _ in figures), default=10)
    for (name, figure), values in figures.items():
        shown = ", ".join(f"{v:.4g}" for v in values)
        print(f"{name:<{width}}  {figure:<18} {statistics.median(values):>10.4g}   [{shown}]")
    for name, messages in errors.items():
        print(f"{name:<{width}}  error: {'; '.join(sorted(messages))}")
    print("\nload average per run (before / after):")
    for index, (before, after) in enumerate(loads):
        print(f"  run {index + 1}: {before} / {after}")


if __name__ == "__main__":
    main()
