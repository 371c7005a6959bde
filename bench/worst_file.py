#!/usr/bin/env python3
"""Measures quorlin and d88info on the worst files, of 1, 16 and 64 MiB: "endless",
whose sector counts never end a walk, with every sector quorlin reads at
the far end of one chain that every track it reads starts at; "entries",
one chain of 16 KiB records (sector count 0xFFFF) with every track entry at
a different record of it; "listing", one chain of records with no data and
164 entries at different records of its start.

    bench/worst_file.py [BUILD_DIR [OTHER_BUILD_DIR]]   (default: build-bench)

For each shape and program: the bytes it reads from the file (the pread64 calls that
strace records; a count that does not change from run to run), that count
as a multiple of the file's size, and the wall time of one run per MiB.
With OTHER_BUILD_DIR, the same for the programs built there, to compare
with another version. Needs strace and a build with the benchmarks
(`cmake --preset bench && cmake --build --preset bench`).

Beside them, the floor (bench/read_floor.c): the file read once from its
start in 64 KiB reads and as many bytes printed as d88info prints; each
program's median wall time over alternating rounds and its ratio to the
floor's, against the target: at most twice the floor's wall time and
5 ms.
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

SIZES = (1, 16, 64)  # MiB


def bytes_read(command, cwd):
    with tempfile.NamedTemporaryFile(mode="r") as log:
        subprocess.run(["strace", "-e", "trace=pread64", "-o", log.name] + command, cwd=cwd,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        total = 0
        for line in log:
            match = re.search(r"\) = (\d+)$", line.strip())
            if line.startswith("pread64(") and match:
                total += int(match.group(1))
        return total


def wall_seconds(command, cwd):
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def measure(build, image, work):
    rows = []
    size = os.path.getsize(image)
    for program, options in (("quorlin", []), ("d88info", []), ("d88info", ["--json"]),
                             ("d88info", ["--scan"])):
        command = [os.path.join(build, program)] + options + [image]
        read = bytes_read(command, work)
        seconds = wall_seconds(command, work)
        output = subprocess.run(command, cwd=work, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL).stdout
        name = " ".join([program] + options)
        rows.append((name, read, read / size, seconds * 1000 / (size / 2**20), len(output) / size))
    return rows


ROUNDS = 15
TARGET = 2.0  # times the floor's wall time,
SLACK_MS = 5.0  # and this much more


def median_walls(commands, cwd):
    """Median wall time in ms of each command, the commands alternating."""
    times = {name: [] for name in commands}
    for round_number in range(ROUNDS):
        order = list(commands.items())
        if round_number % 2:
            order.reverse()
        for name, command in order:
            times[name].append(wall_seconds(command, cwd) * 1000)
    return {name: statistics.median(values) for name, values in times.items()}


def against_floor(build, image, work):
    info = os.path.join(build, "d88info")
    printed = len(subprocess.run([info, image], cwd=work, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL).stdout)
    commands = {"floor": [os.path.join(build, "read-floor"), image, str(printed)],
                "quorlin": [os.path.join(build, "quorlin"), image],
                "d88info": [info, image],
                "d88info --scan": [info, "--scan", image]}
    return median_walls(commands, work)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
    builds = [build] + sys.argv[2:3]
    print(f"{'shape':<12} {'build':<20} {'program':<14} {'bytes read':>14} {'x file':>7} "
          f"{'ms per MiB':>11} {'output x file':>14}")
    walls = {}
    for shape in ("endless", "entries", "listing"):
        for mebibytes in SIZES:
            name = f"{shape} {mebibytes}M"
            with tempfile.TemporaryDirectory() as work:
                image = os.path.join(work, "worst.d88")
                subprocess.run([os.path.join(build, "make-worst-d88"), "--shape", shape, image,
                                str(mebibytes)], check=True)
                for directory in builds:
                    for program, read, ratio, per_mib, out in measure(
                            os.path.abspath(directory), image, work):
                        print(f"{name:<12} {directory:<20} {program:<14} {read:>14,} "
                              f"{ratio:>7.2f} {per_mib:>11.2f} {out:>14.4f}")
                walls[name] = against_floor(os.path.abspath(build), image, work)
    missed = False
    print(f"\n{'shape':<12} {'floor ms':>9} {'target ms':>10} {'quorlin ms':>11} {'ratio':>6} "
          f"{'d88info ms':>11} {'ratio':>6} {'--scan ms':>10} {'ratio':>6}")
    for name, wall in walls.items():
        target = TARGET * wall["floor"] + SLACK_MS
        row = f"{name:<12} {wall['floor']:>9.2f} {target:>10.2f}"
        met = True
        for program in ("quorlin", "d88info", "d88info --scan"):
            row += f" {wall[program]:>11.2f} {wall[program] / wall['floor']:>6.2f}"
            met &= wall[program] <= target
        missed |= not met
        print(row + ("  met" if met else "  MISSED"))
    print(f"target: each program at most {TARGET:g} x the floor + {SLACK_MS:g} ms")
    sys.exit(1 if missed else 0)


if __name__ == "__main__":
    main()
