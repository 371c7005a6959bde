#!/usr/bin/env python3
"""Measures d88info --scan of a folder of 1,000 dumps (copies of
make-sample-d88 --copy K, K from 0 to 15 in turn) against the scan floor
(bench/scan_floor.c), both with the same -j: median wall time (hyperfine)
and instructions of the whole process per file (callgrind), and their
ratio of wall times against the target (at most 1.5 times the floor's;
the instructions are reported beside it). Then the instructions of a scan of each
of the worst shapes (16 MiB; bench/worst_file.py times them) against the
floor that reads such a file once (bench/read_floor.c).

    bench/scan_bench.py [BUILD_DIR] [JOBS]   (default: build-bench, 4)

Needs valgrind and hyperfine. Exits with 1 when a target is missed.
"""
import os
import re
import subprocess
import sys
import tempfile

from compare import instructions, run_quiet
from merge_bench import wall_time

FILES = 1000


def instructions_any_status(command, cwd):
    """The whole process's instructions, whatever its exit status (a scan
    of a worst shape finds nothing to cut)."""
    with tempfile.NamedTemporaryFile() as out:
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out.name]
                       + command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return int(re.search(rb"^summary: (\d+)", out.read(), re.MULTILINE).group(1))
# Instructions are reported, not judged: no user sees them.
TARGETS = {"wall time (ms)": 1.5}


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-bench")
    jobs = sys.argv[2] if len(sys.argv) > 2 else "4"
    with tempfile.TemporaryDirectory() as work:
        dumps = os.path.join(work, "dumps")
        os.mkdir(dumps)
        copies = []
        for k in range(16):
            copy = os.path.join(work, f"copy{k}.d88")
            run_quiet([os.path.join(build, "make-sample-d88"), "--copy", str(k), copy], work)
            copies.append(copy)
        for i in range(FILES):
            os.link(copies[i % 16], os.path.join(dumps, f"dump{i:04d}.d88"))
        scan = [os.path.join(build, "d88info"), "--scan", "-j", jobs, dumps]
        floor = [os.path.join(build, "scan-floor"), "-j", jobs, dumps]
        figures = {
            "wall time (ms)": (wall_time(scan, work), wall_time(floor, work)),
            "instructions per file": (instructions(scan, work) / FILES,
                                      instructions(floor, work) / FILES),
        }
        for shape in ("endless", "entries", "listing"):
            image = os.path.join(work, shape + ".d88")
            run_quiet([os.path.join(build, "make-worst-d88"), "--shape", shape, image, "16"], work)
            printed = len(subprocess.run([os.path.join(build, "d88info"), image], cwd=work,
                                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout)
            figures[f"instructions, worst shape {shape}"] = (
                instructions_any_status([os.path.join(build, "d88info"), "--scan", image], work),
                instructions_any_status([os.path.join(build, "read-floor"), image, str(printed)],
                                        work))
    missed = False
    for what, (ours, theirs) in figures.items():
        ratio = ours / theirs
        if what not in TARGETS:
            print(f"{what}: d88info --scan {ours:.1f}, floor {theirs:.1f}, ratio {ratio:.2f}")
            continue
        met = ratio <= TARGETS[what]
        missed |= not met
        print(f"{what}: d88info --scan {ours:.1f}, floor {theirs:.1f}, ratio {ratio:.2f}, "
              f"target <= {TARGETS[what]}: {'met' if met else 'MISSED'}")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
