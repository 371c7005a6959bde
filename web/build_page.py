#!/usr/bin/env python3
"""Puts the page together: the template with the engine (the Emscripten
output, its wasm embedded) and the page's own scripts inlined, so that
quorlin.html is one file that works from disk and from any static web
server. The scripts are plain scripts, put one after the other in the
order given, into the template's one <script> element.

    build_page.py --template web/page.html --engine quorlin_engine.js \\
                  --script web/js/zip.js ... --version X.Y.Z --out quorlin.html
"""
import argparse
import sys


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
