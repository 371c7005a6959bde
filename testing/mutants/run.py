#!/usr/bin/env python3
"""Applies each one-line change of a list to the product code in turn,
builds, runs every test and says whether some test failed (the change is
caught) or none did (it went unseen); the code is put back after each.

    testing/mutants/run.py [BUILD_DIR] [--only N] [--list FILE]

BUILD_DIR is build unless given; the list is mutants.txt (hand-picked
changes, each as FILE | TEXT | WHAT IT BECOMES, TEXT once in FILE) unless
--list names another, such as a sample draw.py drew (FILE:LINE | LINE'S
TEXT | WHAT THE LINE BECOMES). A line of a list may end with " # why"
where no result can change: such a change, unseen, counts as caught.
The last line says how many were caught, unseen and did not build.

A developer's tool, not a CI stage: a full run builds and tests once per
change (about half a minute each here). Run it in a copy of the tree when
working on the tree at the same time: it edits the code it tests.
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def mutants(list_path):
    with open(list_path, encoding="utf-8") as listing:
        for number, line in enumerate(listing, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            why = ""
            if " # " in line:
                line, why = line.split(" # ", 1)
            path, rest = line.split(" | ", 1)
            # The code itself may hold " | ": a change keeps as many of them
            # as its line has, and a deletion keeps none.
            parts = rest.split(" | ")
            half = len(parts) - 1 if parts[-1].startswith(";  // deleted") else len(parts) // 2
            old, new = " | ".join(parts[:half]), " | ".join(parts[half:])
            path, old, new = path.strip(), old.strip(), new.strip()
            yield number, path, old, new, why.strip()


def changed(original, path, old, new):
    """The source with the change made, or None where it cannot be."""
    if ":" in path:
        at = int(path.split(":")[1]) - 1
        lines = original.split("\n")
        if at >= len(lines) or lines[at].strip() != old:
            # The code moved since the sample was drawn: the one line of that
            # text, wherever it now is.
            places = [k for k, line in enumerate(lines) if line.strip() == old]
            if len(places) != 1:
                return None
            at = places[0]
        indent = lines[at][:len(lines[at]) - len(lines[at].lstrip())]
        lines[at] = indent + new
        return "\n".join(lines)
    if original.count(old) != 1:
        return None
    return original.replace(old, new)


def run(command):
    return subprocess.run(command, cwd=ROOT, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode


def main():
    args = sys.argv[1:]
    only = None
    list_path = os.path.join(HERE, "mutants.txt")
    if "--only" in args:
        at = args.index("--only")
        only = int(args[at + 1])
        del args[at:at + 2]
    if "--list" in args:
        at = args.index("--list")
        list_path = os.path.abspath(args[at + 1])
        del args[at:at + 2]
    build = args[0] if args else "build"
    caught = unseen = broken = explained = 0
    for number, path, old, new, why in mutants(list_path):
        if only is not None and number != only:
            continue
        file_path = path.split(":")[0]
        full = os.path.join(ROOT, file_path)
        with open(full, encoding="utf-8") as source:
            original = source.read()
        mutated = changed(original, path, old, new)
        if mutated is None:
            print(f"{path}: not applied: the text is not there (once): {old}", flush=True)
            broken += 1
            continue
        try:
            with open(full, "w", encoding="utf-8") as source:
                source.write(mutated)
            if run(["cmake", "--build", build]) != 0:
                print(f"did not build  {path}: {old}  ->  {new}", flush=True)
                broken += 1
                continue
            # One failure is enough; a change that makes a loop endless
            # fails at the first test's timeout (the slowest test takes
            # seconds), not at every one's.
            failed = run(["ctest", "--test-dir", build, "-j", "8", "--timeout", "60",
                          "--stop-on-failure"]) != 0
            if failed:
                caught += 1
                verdict = "caught"
            elif why:
                explained += 1
                verdict = "unseen, no result can change"
            else:
                unseen += 1
                verdict = "UNSEEN"
            print(f"{verdict}  {path}: {old}  ->  {new}", flush=True)
        finally:
            with open(full, "w", encoding="utf-8") as source:
                source.write(original)
    run(["cmake", "--build", build])
    built = caught + unseen + explained
    print(f"\ncaught {caught + explained} of {built} ({explained} of them unseen where no result "
          f"can change), unseen {unseen}, did not build or not applied {broken}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
