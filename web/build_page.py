#!/usr/bin/env python3
"""Puts the page together: the template with the engine (the Emscripten
output, its wasm embedded) and the page's own scripts inlined, so that
quorlin.html is one file that works from disk and from any static web
server. The scripts are plain scripts, put one after the other in the
order given, into the template's one <script> element.

    build_page.py --template web/page.html --engine quorlin_engine.js \\
                  --script web/js/zip.js ... --version X.Y.Z --out quorlin.html

The page's own texts come from the catalogue (report/texts.def, the
entries of its "page" section and those the page shares with the
programs) and their Japanese from po/ja.po: a script that holds
/*@TEXTS@*/ gets them as one object, by language and identifier.
"""
import argparse
import json
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "po"))
import catalogue  # noqa: E402

# The programs' entries the page's scripts use too.
SHARED = {"kOutputComplete", "kLacksByte", "kLacksBytes", "kHeaderCannotBeRead",
          "kWouldWriteNothing", "kScanCutIt", "kNoDiskImage", "kItemSeparator",
          "kDeletedData", "kSingleDensity"}


def unescape(text):
    """A text in C escapes as it reads."""
    names = {"n": "\n", "t": "\t", '"': '"', "\\": "\\"}
    return re.sub(r"\\(.)", lambda match: names.get(match.group(1), match.group(1)), text)


def page_texts():
    """{"en": {id: text}, "ja": {id: text}} for the page."""
    with open(catalogue.DEF, encoding="utf-8") as source:
        whole = source.read()
    page_part = whole[whole.index("// section: page"):]
    wanted = {match.group(1) for match in catalogue.ENTRY.finditer(page_part)} | SHARED
    po_path = os.path.join(os.path.dirname(catalogue.DEF), "..", "po", "ja.po")
    translations = catalogue.read_po(po_path)
    bad = catalogue.problems(po_path)
    texts = {"en": {}, "ja": {}}
    for identifier, english in catalogue.catalogue():
        if identifier not in wanted:
            continue
        texts["en"][identifier] = unescape(english)
        japanese = english if identifier in bad else translations[(identifier, english)][0]
        texts["ja"][identifier] = unescape(japanese)
    return texts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--template", required=True)
    parser.add_argument("--engine", required=True)
    parser.add_argument("--script", action="append", default=[])
    parser.add_argument("--version", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    with open(args.template, encoding="utf-8") as template:
        page = template.read()
    with open(args.engine, encoding="utf-8") as engine:
        code = engine.read()
    # Inlined in a <script> element, the code must not close it.
    if "</script" in code.lower():
        sys.exit("build_page.py: the engine holds </script")
    scripts = []
    for name in args.script:
        with open(name, encoding="utf-8") as script:
            text = script.read()
        if "</script" in text.lower():
            sys.exit(f"build_page.py: {name} holds </script")
        if "/*@TEXTS@*/" in text:
            # "</" never closes the element: each < is escaped.
            texts = json.dumps(page_texts(), ensure_ascii=False).replace("<", "\\u003c")
            text = text.replace("/*@TEXTS@*/{}", texts)
        scripts.append(f"// ---- {name.rsplit('/', 1)[-1]}\n{text}")
    for marker in ("/*@ENGINE@*/", "/*@SCRIPTS@*/", "@VERSION@"):
        if marker not in page:
            sys.exit(f"build_page.py: the template lacks {marker}")
    page = page.replace("/*@ENGINE@*/", code).replace("/*@SCRIPTS@*/", "\n".join(scripts))
    page = page.replace("@VERSION@", args.version)
    with open(args.out, "w", encoding="utf-8") as out:
        out.write(page)


if __name__ == "__main__":
    main()
