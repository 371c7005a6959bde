#!/usr/bin/env python3
"""quorlin in a folder of many entries, against the floor in the same folder.

    bench/crowded_folder.py [BUILD_DIR] [ENTRIES]   (build-bench, 100000)

Makes a folder of ENTRIES empty files, an earlier run's 24 outputs and one
temporary output that a stopped run left, then takes the median wall time
of quorlin there (which lists the folder for what earlier runs left), of
the floor (bench/floor.c, which lists nothing) and of a bare listing of
the folder (bench/list_floor.c: the system's own cost of one), in
alternating hyperfine rounds. quorlin is to stay within 1.1 x the floor
plus 20 ms; exits with 1 when it does not.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile

ROUNDS = 6
RUNS = 20


def median_ms(command, cwd):
    with tempfile.NamedTemporaryFile(mode="r") as out:
        subprocess.run(["hyperfine", "-N", "--warmup", "3", "--runs", str(RUNS),
                        "--export-json", out.name, " ".join(command)], cwd=cwd, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return json.load(out)["results"][0]["times"]


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-bench")
    entries = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    with tempfile.TemporaryDirectory() as work:
        sample = os.path.join(work, "sample.d88")
        subprocess.run([os.path.join(build, "make-sample-d88"), sample], check=True)
        folder = os.path.join(work, "crowded")
        os.mkdir(folder)
        for i in range(entries):
            open(os.path.join(folder, f"entry-{i:06d}"), "w").close()
        # A process that has ended, whose temporary output is left.
        ended = subprocess.Popen(["true"])
        ended.wait()
        left = f".VOICE.quorlin-{ended.pid}-0"
        with open(os.path.join(folder, left), "wb") as partial:
            partial.write(b"\0" * 100)
        commands = {"quorlin": [os.path.join(build, "quorlin"), sample],
                    "floor": [os.path.join(build, "quorlin-floor"), sample],
                    "listing": [os.path.join(build, "list-floor")]}
        said = subprocess.run(commands["quorlin"], cwd=folder, check=True,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True).stderr
        if left not in said:
            sys.exit(f"quorlin did not name {left}: {said!r}")
        times = {name: [] for name in commands}
        for round_number in range(ROUNDS):
            order = list(commands.items())
            if round_number % 2:
                order.reverse()
            for name, command in order:
                times[name] += median_ms(command, folder)
    ms = {name: statistics.median(values) * 1000 for name, values in times.items()}
    target = 1.1 * ms["floor"] + 20
    met = ms["quorlin"] <= target
    print(f"a folder of {entries} entries, wall time (ms): quorlin {ms['quorlin']:.1f}, "
          f"floor {ms['floor']:.1f}, target <= 1.1 x floor + 20 = {target:.1f}: "
          + ("met" if met else "MISSED"))
    print(f"the system's bare listing of the folder: {ms['listing']:.1f} ms; quorlin less the "
          f"floor: {ms['quorlin'] - ms['floor']:.1f} ms")
    sys.exit(0 if met else 1)


if __name__ == "__main__":
    main()
