#!/usr/bin/env python3
"""Draws one-line changes at random sites of the product code, from a seed,
in the form run.py takes:

    testing/mutants/draw.py SEED [COUNT]   (COUNT 60 unless given) > sample.txt

Every change a careless edit could make is a candidate: a comparison
flipped (< and <=, > and >=, == and !=), && and || swapped, + and -
swapped, an integer constant off by one, true and false swapped, a
statement deleted. The candidates are every such change on every line of
code (not comments, preprocessor lines or lines of braces alone) in d88/,
extract/, report/, tool/ and platform/ (the native builds' files, tests
left out); COUNT of them are drawn, all alike likely, none twice. The
same seed on the same code draws the same changes.
"""
import os
import random
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
FOLDERS = ["d88", "extract", "info", "report", "tool", "platform"]
# What the native build does not compile.
LEFT_OUT = {"platform/files_windows.cc", "platform/files_web.cc"}

# Operators as the formatter spaces them, so that a template's brackets, an
# arrow, a shift or a sign is never taken for one.
SWAPS = [(" <= ", " < "), (" < ", " <= "), (" >= ", " > "), (" > ", " >= "), (" == ", " != "),
         (" != ", " == "), (" && ", " || "), (" || ", " && "), (" + ", " - "), (" - ", " + ")]


def product_files():
    for folder in FOLDERS:
        for name in sorted(os.listdir(os.path.join(ROOT, folder))):
            path = f"{folder}/{name}"
            if name.endswith(".cc") and not name.endswith("_test.cc") and path not in LEFT_OUT:
                yield path


def code_lines(path):
    """(line number, text) of each line of code: no comment, no
    preprocessor line, not a brace alone, not inside a block comment."""
    with open(os.path.join(ROOT, path), encoding="utf-8") as source:
        lines = source.read().split("\n")
    for number, line in enumerate(lines, 1):
        text = line.strip()
        if not text or text.startswith(("//", "#", "/*", "*")) or re.fullmatch(r"[{}();,]*", text):
            continue
        yield number, line


def operator_sites(line):
    """Each place in `line` (its code before any comment) where a change
    applies, as (start, end, replacement)."""
    code = line.split("//")[0]
    # Leave string and character literals alone.
    masked = re.sub(r'"(?:[^"\\]|\\.)*"|\'(?:[^\'\\]|\\.)*\'',
                    lambda m: "\0" * len(m.group()), code)
    sites = []
    for old, new in SWAPS:
        for match in re.finditer(re.escape(old), masked):
            sites.append((match.start(), match.end(), new))
    for match in re.finditer(r"\b(true|false)\b", masked):
        sites.append((match.start(), match.end(), "false" if match.group() == "true" else "true"))
    for match in re.finditer(r"(?<![\w.])(\d+)(?![\w.x'])", masked):
        sites.append((match.start(), match.end(), str(int(match.group(1)) + 1)))
    return sites


def candidates():
    for path in product_files():
        for number, line in code_lines(path):
            for start, end, new in operator_sites(line):
                yield path, number, line, line[:start] + new + line[end:]
            code = line.split("//")[0].rstrip()
            if code.endswith(";") and not code.strip().startswith(("return", "case", "default")):
                indent = line[:len(line) - len(line.lstrip())]
                yield path, number, line, indent + ";  // deleted"


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 1
    seed = int(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 60
    every = [c for c in candidates() if c[2] != c[3]]
    drawn = random.Random(seed).sample(every, min(count, len(every)))
    print(f"# Drawn by draw.py {seed} {count}, of {len(every)} candidates.")
    for path, number, old, new in drawn:
        print(f"{path}:{number} | {old.strip()} | {new.strip()}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
