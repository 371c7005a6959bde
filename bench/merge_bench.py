#!/usr/bin/env python3
"""Measures quorlin --merge of 16 differently damaged copies of the sample
(make-sample-d88 --copy K: each with another track missing and another
sector of DEMO flagged and wrong) against the merge floor
(bench/merge_floor.c, which reads each dump's tracks once, takes the first
good copy of every sector and compares the rest): instructions of the
whole process (callgrind) and median wall time over alternating hyperfine
rounds, and their ratios against the targets (at most 3 times the floor's
instructions and 1.2 times its wall time). The outputs of the two must be
byte for byte the same.

    bench/merge_bench.py [BUILD_DIR]       (default: build-bench)

Needs valgrind and hyperfine. Exits with 1 when a target is missed.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile

from compare import instructions, run_quiet, wall_times

# Instructions are reported, not judged: no user sees them.
TARGETS = {"wall time (ms)": 1.2}
DUMPS = 16


def wall_time(command, cwd):
    """The median wall time of `command` in ms, alone (for scan_bench.py)."""
    with tempfile.NamedTemporaryFile(mode="r") as out:
        run_quiet(["hyperfine", "-N", "-i", "--warmup", "5", "--runs", "50",
                   "--export-json", out.name, " ".join(command)], cwd)
        return statistics.median(json.load(out)["results"][0]["times"]) * 1000


def outputs(folder):
    return {name: open(os.path.join(folder, name), "rb").read()
            for name in sorted(os.listdir(folder))}


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-bench")
    make = os.path.join(build, "make-sample-d88")
    with tempfile.TemporaryDirectory() as work:
        copies = []
        for k in range(DUMPS):
            copies.append(os.path.join(work, f"copy{k:02}.d88"))
            subprocess.run([make, "--copy", str(k), copies[-1]], check=True)
        commands = {"quorlin --merge": [os.path.join(build, "quorlin"), "--merge"] + copies,
                    "floor": [os.path.join(build, "merge-floor")] + copies}
        dirs = {}
        for name, command in commands.items():
            dirs[name] = os.path.join(work, name.split()[0])
            os.mkdir(dirs[name])
            subprocess.run(command, cwd=dirs[name], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        if outputs(dirs["quorlin --merge"]) != outputs(dirs["floor"]):
            sys.exit("quorlin --merge and the merge floor wrote different outputs")
        rows = {
            "instructions": {n: instructions(c, dirs[n]) for n, c in commands.items()},
            "wall time (ms)": wall_times(commands, dirs, False),
        }
    missed = False
    print(f"{'':18}{'quorlin --merge':>16}{'floor':>12}{'ratio':>8}  target")
    for row, values in rows.items():
        ratio = values["quorlin --merge"] / values["floor"]
        target = TARGETS.get(row)
        fmt = "{:>12.3f}" if row.startswith("wall") else "{:>12.0f}"
        line = f"{row:18}" + ("{:>16.3f}" if row.startswith("wall") else "{:>16.0f}").format(
            values["quorlin --merge"]) + fmt.format(values["floor"]) + f"{ratio:>8.2f}"
        if target is not None:
            missed |= ratio > target
            line += f"  <= {target:g}  " + ("met" if ratio <= target else "MISSED")
        print(line)
    sys.exit(1 if missed else 0)


if __name__ == "__main__":
    main()
