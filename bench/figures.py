#!/usr/bin/env python3
"""Runs the benchmarks and writes what they print into the docs, between
the markers `<!-- figures: NAME -->` and `<!-- /figures -->`: the figures in
docs/performance.md and docs/browser.md are never typed by hand.

    bench/figures.py [--only NAME] [BUILD_DIR [WEB_BUILD_DIR]]   (default: build-bench, build-web)

NAME is one of the benchmarks below; each block is the benchmark's own
output, with the machine it ran on. The page's block is left as it is
when WEB_BUILD_DIR holds no quorlin.html. Needs what the benchmarks need
(valgrind, strace, hyperfine; Node.js and Chromium for the page).
"""
import os
import platform
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def output_of(command, cwd=ROOT):
    run = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         text=True)
    return run.stdout.rstrip("\n")


def callgrind(command, cwd, function=None):
    """The whole process's instructions, or with `function` those of its
    calls, callees included."""
    with tempfile.NamedTemporaryFile() as out:
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out.name]
                       + command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if function is None:
            return int(re.search(rb"^summary: (\d+)", out.read(), re.MULTILINE).group(1))
        listing = subprocess.run(["callgrind_annotate", "--inclusive=yes", out.name],
                                 stdout=subprocess.PIPE, text=True).stdout
        for line in listing.splitlines():
            if function in line and "=>" not in line:
                return int(line.split()[0].replace(",", ""))
        return 0


def report_costs(build):
    """d88info's plain report and JSON on the sample, in instructions."""
    with tempfile.TemporaryDirectory() as work:
        sample = os.path.join(work, "sample.d88")
        subprocess.run([os.path.join(build, "make-sample-d88"), sample], check=True)
        info = os.path.join(build, "d88info")
        plain = callgrind([info, sample], work)
        json = callgrind([info, "--json", sample], work)
        model = callgrind([info, sample], work, "RunPlan(")
        printed = len(subprocess.run([info, "--json", sample], stdout=subprocess.PIPE).stdout)
    sectors = 80 * 16  # the sample's records
    return (f"d88info, plain report: {plain:,} instructions\n"
            f"d88info --json:        {json:,} instructions ({printed:,} bytes printed)\n"
            f"ratio: {json / plain:.2f}\n"
            f"the report's run and model (RunPlan): {model:,} instructions, "
            f"{model / sectors:.0f} a sector")


def main():
    args = sys.argv[1:]
    only = None
    if args[:1] == ["--only"]:
        only, args = args[1], args[2:]
    build = os.path.abspath(args[0] if args else "build-bench")
    web = os.path.abspath(args[1] if len(args) > 1 else "build-web")
    machine = f"{platform.machine()}, {os.cpu_count()} cores, {platform.release()}"
    python = sys.executable
    blocks = {
        "single-cut": lambda: output_of([python, os.path.join(HERE, "compare.py"), build]),
        "crowded-folder": lambda: output_of([python, os.path.join(HERE, "crowded_folder.py"),
                                             build]),
        "merge": lambda: output_of([python, os.path.join(HERE, "merge_bench.py"), build]),
        "formats": lambda: output_of([python, os.path.join(HERE, "formats_bench.py"), build]),
        "worst-file": lambda: output_of([python, os.path.join(HERE, "worst_file.py"), build]),
        "scan-images": lambda: output_of([python, os.path.join(HERE, "scan_images.py"), build]),
        "scan": lambda: output_of([python, os.path.join(HERE, "scan_bench.py"), build]),
        "walks": lambda: output_of([os.path.join(build, "reader_bench"),
                                    "--benchmark_filter=SweepOfWalksOnOneChain"]),
        "report": lambda: report_costs(build),
    }
    page = os.path.join(web, "quorlin.html")
    if os.path.exists(page):
        sample = os.path.join(ROOT, "build", "sample", "sample.d88")
        blocks["page"] = lambda: output_of(
            ["node", os.path.join(ROOT, "web", "test", "page_bench.mjs"), page, sample])
    for name in ("docs/performance.md", "docs/browser.md"):
        path = os.path.join(ROOT, name)
        text = open(path, encoding="utf-8").read()

        def fill(match):
            key = match.group(1)
            if key not in blocks or (only is not None and key != only):
                return match.group(0)
            print(f"measuring {key} ...", file=sys.stderr)
            body = blocks[key]()
            return (f"<!-- figures: {key} -->\n<!-- doc-exempt: figures bench/figures.py writes -->"
                    f"\n```\n{body}\n(measured on {machine})\n```\n<!-- /figures -->")

        text = re.sub(r"<!-- figures: ([a-z-]+) -->\n.*?<!-- /figures -->", fill, text,
                      flags=re.DOTALL)
        open(path, "w", encoding="utf-8").write(text)


if __name__ == "__main__":
    main()
