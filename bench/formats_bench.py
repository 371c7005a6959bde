#!/usr/bin/env python3
"""Decoding the dumps another program wrote (testing/formats/) against a
floor that reads each file once and, for SCP, walks each flux time once.

    bench/formats_bench.py [BUILD_DIR]   (default: build-bench)

Targets: an SCP of two revolutions of a 2D disk (about 12 MB) decoded in at
most 0.5 s, its ratio to the floor reported; HFE and ImageDisk at most
2 x the floor + 5 ms. Exits with 1 when one is missed. Also reports the
wall time of quorlin's whole cut of each file (read, decode, cut, write).
"""
import gzip
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FORMATS = os.path.join(os.path.dirname(HERE), "testing", "formats")


def median_ms(command):
    with tempfile.NamedTemporaryFile(mode="r") as out:
        subprocess.run(["hyperfine", "-N", "--warmup", "3", "--runs", "20",
                        "--export-json", out.name, " ".join(command)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return json.load(out)["results"][0]["median"] * 1000


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-bench")
    missed = False
    with tempfile.TemporaryDirectory() as work:
        for name in ("sample.scp.gz", "sample.hfe.gz", "sample.imd"):
            source = os.path.join(FORMATS, name)
            path = os.path.join(work, name[:-3] if name.endswith(".gz") else name)
            if name.endswith(".gz"):
                with gzip.open(source, "rb") as packed, open(path, "wb") as out:
                    shutil.copyfileobj(packed, out)
            else:
                shutil.copy(source, path)
            decode = median_ms([os.path.join(build, "decode-dump"), path])
            floor = median_ms([os.path.join(build, "dump-floor"), path])
            megabytes = os.path.getsize(path) / 1e6
            if name.startswith("sample.scp"):
                target = 500.0
                verdict = f"target <= {target:.0f} ms"
            else:
                target = 2 * floor + 5
                verdict = f"target <= 2 x floor + 5 = {target:.1f} ms"
            met = decode <= target
            missed |= not met
            # What a user waits for: quorlin reading, decoding and cutting
            # the file into a folder of its own.
            out = os.path.join(work, "out")
            os.makedirs(out, exist_ok=True)
            cut = median_ms([os.path.join(build, "quorlin"), "-C", out, path])
            print(f"{path[len(work) + 1:]} ({megabytes:.1f} MB): decode {decode:.1f} ms, floor "
                  f"{floor:.1f} ms, ratio {decode / floor:.1f}, {verdict}: "
                  + ("met" if met else "MISSED") + f"; quorlin's whole cut {cut:.1f} ms")
    sys.exit(1 if missed else 0)


if __name__ == "__main__":
    main()
