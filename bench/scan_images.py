#!/usr/bin/env python3
"""Measures d88info --scan of a file of 64 images whose chains all run to
its end (make-worst-d88 --shape images), of 16 and 256 MiB, in text and
JSON: the bytes it reads from the file and its system reads (the pread64
calls strace records), against the bound every program keeps, at most 2x
the file's size + 1 MiB and size / 4 KiB + 10,000 reads; and its wall time
beside the floor that reads the file once (bench/read_floor.c).

    bench/scan_images.py [BUILD_DIR [OTHER_BUILD_DIR]]   (default: build-bench)

With OTHER_BUILD_DIR, its d88info is measured too, on the same files, to
compare with another version.

Needs strace and a build with the benchmarks. Exits with 1 when a bound is
broken.
"""
import os
import re
import subprocess
import sys
import tempfile

from worst_file import median_walls

SIZES = (16, 256)  # MiB


def reads_of(command, cwd):
    with tempfile.NamedTemporaryFile(mode="r") as log:
        subprocess.run(["strace", "-f", "-e", "trace=pread64", "-o", log.name] + command,
                       cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        calls = total = 0
        for line in log:
            match = re.search(r"pread64\(.*\) = (\d+)$", line.strip())
            if match:
                calls += 1
                total += int(match.group(1))
        return total, calls


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-bench")
    builds = [("this", build)] + [("other", os.path.abspath(other)) for other in sys.argv[2:3]]
    broken = False
    print(f"{'file':<8} {'build':<6} {'form':<5} {'bytes read':>14} {'bound':>14} {'reads':>8} "
          f"{'bound':>8} {'wall ms':>8} {'floor ms':>9}")
    for mebibytes in SIZES:
        with tempfile.TemporaryDirectory() as work:
            image = os.path.join(work, "images.d88")
            subprocess.run([os.path.join(build, "make-worst-d88"), "--shape", "images", image,
                            str(mebibytes)], check=True)
            size = os.path.getsize(image)
            byte_bound = 2 * size + (1 << 20)
            read_bound = size // 4096 + 10000
            for which, directory in builds:
                for form, options in (("text", []), ("json", ["--json"])):
                    command = [os.path.join(directory, "d88info"), "--scan"] + options + [image]
                    read, calls = reads_of(command, work)
                    floor = [os.path.join(build, "read-floor"), image, "0"]
                    walls = median_walls({"scan": command, "floor": floor}, work)
                    ok = read <= byte_bound and calls <= read_bound
                    if which == "this":
                        broken |= not ok
                    print(f"{str(mebibytes) + ' MiB':<8} {which:<6} {form:<5} {read:>14,} "
                          f"{byte_bound:>14,} {calls:>8,} {read_bound:>8,} {walls['scan']:>8.2f} "
                          f"{walls['floor']:>9.2f}" + ("" if ok else "  BROKEN"))
    sys.exit(1 if broken else 0)


if __name__ == "__main__":
    main()
