#!/usr/bin/env python3
"""Measures quorlin against the floor program on the generated sample image.

For each program: instructions of the whole process (callgrind), system
calls (strace -c) and median wall time over alternating hyperfine rounds,
each in an empty folder and over an earlier run's outputs, and peak
resident memory; then the ratios quorlin/floor against their targets.

    bench/compare.py [BUILD_DIR]       (default: build-bench)

Needs valgrind, strace and hyperfine (Debian packages of those names), and a
build with the benchmarks (`cmake --preset bench && cmake --build --preset bench`). Exits with 1
when a target is missed.
"""
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

ROUNDS = 10        # hyperfine rounds; the two programs alternate between rounds
RUNS = 30          # runs per program per round
MEMORY_RUNS = 101
# Instructions are reported, not judged: no user sees them.
TARGETS = {"system calls": 1.5, "wall time (ms)": 1.1,
           "peak memory (KiB)": 1.2}


def run_quiet(command, cwd):
    subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def instructions(command, cwd):
    with tempfile.NamedTemporaryFile() as out:
        run_quiet(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out.name]
                  + command, cwd)
        match = re.search(rb"^summary: (\d+)", out.read(), re.MULTILINE)
        return int(match.group(1))


def system_calls(command, cwd):
    with tempfile.NamedTemporaryFile(mode="r") as out:
        run_quiet(["strace", "-c", "-o", out.name] + command, cwd)
        total = [line for line in out.read().splitlines() if line.endswith(" total")][0]
        return int(total.split()[3])  # % time, seconds, usecs/call, calls


def wall_times(commands, dirs, empty):
    """Median wall times, each program in its folder: emptied before every
    run when `empty`, else holding what the run before wrote."""
    times = {name: [] for name in commands}
    for round_number in range(ROUNDS):
        order = list(commands.items())
        if round_number % 2:
            order.reverse()
        for name, command in order:
            prepare = (["--prepare", f"find {dirs[name]} -mindepth 1 -delete"] if empty else [])
            with tempfile.NamedTemporaryFile(mode="r") as out:
                run_quiet(["hyperfine", "-N", "--warmup", "5", "--runs", str(RUNS)] + prepare
                          + ["--export-json", out.name, " ".join(command)], dirs[name])
                times[name] += json.load(out)["results"][0]["times"]
    return {name: statistics.median(values) * 1000 for name, values in times.items()}


def peak_memory(launcher, command, cwd):
    # A process's peak counts what it held before exec, so a small static
    # launcher starts it. Where the C library lands in memory changes how many
    # of its pages a run touches, hence the median of many runs.
    peaks = []
    for _ in range(MEMORY_RUNS):
        run = subprocess.run([launcher] + command, cwd=cwd, check=True,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        peaks.append(int(run.stderr.split()[-1]))
    return statistics.median(peaks)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-bench")
    with tempfile.TemporaryDirectory() as work:
        sample = os.path.join(work, "sample.d88")
        subprocess.run([os.path.join(build, "make-sample-d88"), sample], check=True)
        commands = {"quorlin": [os.path.join(build, "quorlin"), sample],
                    "floor": [os.path.join(build, "quorlin-floor"), sample]}
        dirs = {}
        for name in commands:
            dirs[name] = os.path.join(work, name)
            os.mkdir(dirs[name])
            run_quiet(commands[name], dirs[name])
        outputs = {name: {f: open(os.path.join(dirs[name], f), "rb").read()
                          for f in sorted(os.listdir(dirs[name]))} for name in commands}
        if outputs["quorlin"] != outputs["floor"]:
            sys.exit("quorlin and the floor wrote different outputs")

        def in_empty(measure):
            values = {}
            for name, command in commands.items():
                empty = tempfile.mkdtemp(dir=work)
                values[name] = measure(command, empty)
            return values

        rows = {
            ("instructions", "empty"): in_empty(instructions),
            ("instructions", "over"): {n: instructions(c, dirs[n]) for n, c in commands.items()},
            ("system calls", "empty"): in_empty(system_calls),
            ("system calls", "over"): {n: system_calls(c, dirs[n]) for n, c in commands.items()},
            ("wall time (ms)", "empty"): wall_times(commands, dirs, True),
            ("wall time (ms)", "over"): wall_times(commands, dirs, False),
            ("peak memory (KiB)", ""): {n: peak_memory(os.path.join(build, "peak-rss"), c,
                                                       dirs[n]) for n, c in commands.items()},
        }

    missed = False
    print(f"{'':20}{'folder':>7}{'quorlin':>12}{'floor':>12}{'ratio':>8}  target")
    for (row, folder), values in rows.items():
        ratio = values["quorlin"] / values["floor"]
        target = TARGETS.get(row)
        verdict = ""
        if target is not None:
            verdict = f"<= {target:g}  " + ("met" if ratio <= target else "MISSED")
            missed |= ratio > target
        fmt = "{:>12.3f}" if row.startswith("wall") else "{:>12.0f}"
        print(f"{row:20}{folder:>7}" + fmt.format(values["quorlin"]) + fmt.format(values["floor"])
              + f"{ratio:>8.2f}  {verdict}")
    sys.exit(1 if missed else 0)


if __name__ == "__main__":
    main()
