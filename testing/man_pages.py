#!/usr/bin/env python3
"""Checks the Japanese manual pages as man shows them: no space between two
Japanese characters (where a source line broke inside a sentence), no name
hyphenated, and every section the English page of the same name has.

    testing/man_pages.py BUILD_DIR
"""
import os
import re
import subprocess
import sys

JAPANESE = "[\u3000-\u30ff\u4e00-\u9fff\uff00-\uffef]"
SECTIONS = {  # the English section and the Japanese one that stands for it
    "NAME": "名前", "SYNOPSIS": "書式", "DESCRIPTION": "説明", "OPTIONS": "オプション",
    "EXIT STATUS": "終了ステータス", "FILES": "ファイル", "EXAMPLES": "例",
    "SEE ALSO": "関連項目", "ENVIRONMENT": "環境変数",
}


def rendered(page):
    run = subprocess.run(["groff", "-Kutf8", "-Tutf8", "-t", "-man", page],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True)
    text = run.stdout.decode("utf-8")
    text = re.sub(r"\x1b\[[0-9;]*m", "", text)
    return re.sub(r".\x08", "", text)


def sections(page):
    return [line[4:].strip().strip('"') for line in open(page, encoding="utf-8")
            if line.startswith(".SH ")]


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    failures = []
    for name in ("quorlin.1", "d88info.1"):
        page = os.path.join(build, "man", "ja", name)
        text = rendered(page)
        for match in re.finditer(JAPANESE + " " + JAPANESE, text):
            line = text[:match.start()].count("\n") + 1
            failures.append(f"{page}:{line}: a space between Japanese characters: {match.group(0)!r}")
        for match in re.finditer(r"\w‐\n", text):
            failures.append(f"{page}: a word hyphenated at a line's end: {match.group(0)!r}")
        english = sections(os.path.join(build, "man", name))
        japanese = sections(page)
        for section in english:
            if SECTIONS.get(section, section) not in japanese:
                failures.append(f"{page}: no section for {section}")
    for failure in failures:
        print(failure)
    print("all checks passed" if not failures else f"{len(failures)} failures")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
