#!/usr/bin/env python3
"""Applies each one-line change of mutants.txt to the product code in turn,
builds, runs every test and says whether some test failed (the change is
caught) or none did (it went unseen); the code is put back after each.

    testing/mutants/run.py [BUILD_DIR] [--only N]   (default: build)

A developer's tool, not a CI stage: a full run builds and tests once per
change (about half a minute each here).
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def mutants():
    with open(os.path.join(HERE, "mutants.txt"), encoding="utf-8") as listing:
        for number, line in enumerate(listing, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            path, old, new = (part.strip() for part in line.split(" | "))
            yield number, path, old, new


def run(command):
    return subprocess.run(command, cwd=ROOT, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode


def main():
    args = sys.argv[1:]
    only = None
    if "--only" in args:
        at = args.index("--only")
        only = int(args[at + 1])
        del args[at:at + 2]
    build = args[0] if args else "build"
    caught = unseen = broken = 0
    for number, path, old, new in mutants():
        if only is not None and number != only:
            continue
        full = os.path.join(ROOT, path)
        with open(full, encoding="utf-8") as source:
            original = source.read()
        if original.count(old) != 1:
            print(f"{path}:{number}: the text is not there once: {old}")
            broken += 1
            continue
        try:
            with open(full, "w", encoding="utf-8") as source:
                source.write(original.replace(old, new))
            if run(["cmake", "--build", build]) != 0:
                print(f"{path}: does not build: {new}")
                broken += 1
                continue
            failed = run(["ctest", "--test-dir", build, "-j", "8", "--timeout", "120"]) != 0
            if failed:
                caught += 1
            else:
                unseen += 1
            print(f"{'caught' if failed else 'UNSEEN'}  {path}: {old}  ->  {new}", flush=True)
        finally:
            with open(full, "w", encoding="utf-8") as source:
                source.write(original)
    run(["cmake", "--build", build])
    print(f"\ncaught {caught} of {caught + unseen} ({broken} not applied)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
