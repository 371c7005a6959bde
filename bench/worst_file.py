#!/usr/bin/env python3
"""Measures quorlin and d88info on the worst file: 64 MiB whose sector
counts never end a walk, with every sector quorlin reads at the far end of
one chain that every track it reads starts at.

    bench/worst_file.py [BUILD_DIR [OTHER_BUILD_DIR]]   (default: build-bench)

For each program: the bytes it reads from the file (the pread64 calls that
strace records; a count that does not change from run to run), that count
as a multiple of the file's size, and the wall time of one run per MiB.
With OTHER_BUILD_DIR, the same for the programs built there, to compare
with another version. Needs strace and a build with the benchmarks
(`cmake --preset bench && cmake --build --preset bench`).
"""
import os
import re
import subprocess
import sys
import tempfile
import time

MEBIBYTES = 64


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
    for program in ("quorlin", "d88info"):
        command = [os.path.join(build, program), image]
        read = bytes_read(command, work)
        seconds = wall_seconds(command, work)
        rows.append((program, read, read / size, seconds * 1000 / (size / 2**20)))
    return rows


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
    builds = [build] + sys.argv[2:3]
    with tempfile.TemporaryDirectory() as work:
        image = os.path.join(work, "worst.d88")
        subprocess.run([os.path.join(build, "make-worst-d88"), image, str(MEBIBYTES)], check=True)
        print(f"{'build':<24} {'program':<8} {'bytes read':>14} {'x file':>7} {'ms per MiB':>11}")
        for directory in builds:
            for program, read, ratio, per_mib in measure(os.path.abspath(directory), image, work):
                print(f"{directory:<24} {program:<8} {read:>14,} {ratio:>7.2f} {per_mib:>11.2f}")


if __name__ == "__main__":
    main()
