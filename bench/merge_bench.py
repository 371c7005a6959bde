#!/usr/bin/env python3
"""Measures quorlin --merge of 16 differently damaged copies of the sample
against one run on the sample: instructions of the whole process
(callgrind) and median wall time (hyperfine), and their ratios against the
target (at most 3 times one run). Before --merge, the same sectors cost 16
runs, one per dump, and a merge by hand; that figure is printed beside.

    bench/merge_bench.py [BUILD_DIR]       (default: build-bench)

Needs valgrind and hyperfine. Exits with 1 when a target is missed.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile

from compare import instructions, run_quiet

TARGET = 3.0
DUMPS = 16


def wall_time(command, cwd):
    with tempfile.NamedTemporaryFile(mode="r") as out:
        run_quiet(["hyperfine", "-N", "-i", "--warmup", "5", "--runs", "50",
                   "--export-json", out.name, " ".join(command)], cwd)
        return statistics.median(json.load(out)["results"][0]["times"]) * 1000


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-bench")
    make = os.path.join(build, "make-sample-d88")
    quorlin = os.path.join(build, "quorlin")
    with tempfile.TemporaryDirectory() as work:
        sample = os.path.join(work, "sample.d88")
        subprocess.run([make, sample], check=True)
        copies = []
        for k in range(DUMPS):
            copies.append(os.path.join(work, f"copy{k:02}.d88"))
            subprocess.run([make, "--copy", str(k), copies[-1]], check=True)
        out = os.path.join(work, "out")
        os.mkdir(out)
        single = [quorlin, sample]
        merge = [quorlin, "--merge"] + copies
        rows = {
            "instructions": (instructions(single, out), instructions(merge, out)),
            "wall time (ms)": (wall_time(single, out), wall_time(merge, out)),
        }
    missed = False
    print(f"{'':18}{'one run':>12}{'merge of 16':>14}{'ratio':>8}  target  {'16 runs':>12}")
    for row, (one, merged) in rows.items():
        ratio = merged / one
        missed |= ratio > TARGET
        fmt = "{:>12.3f}" if row.startswith("wall") else "{:>12.0f}"
        print(f"{row:18}" + fmt.format(one) + ("{:>14.3f}" if row.startswith("wall") else
                                              "{:>14.0f}").format(merged)
              + f"{ratio:>8.2f}  <= {TARGET:g} " + ("met" if ratio <= TARGET else "MISSED")
              + "  " + fmt.format(one * DUMPS))
    sys.exit(1 if missed else 0)


if __name__ == "__main__":
    main()
