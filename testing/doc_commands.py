#!/usr/bin/env python3
"""Runs the commands the documentation shows, in the order it shows them.

    testing/doc_commands.py [--list]

Every code block of README.md and of docs/*.md (in name order) follows a
marker on the line before it:

  <!-- doc-run -->           shell commands, run with bash -e from the top
                             of the tree, one block after another
  <!-- doc-session -->       a terminal session: each `$ COMMAND` line is
                             run with bash (and the lines after it that
                             start with "> ") in an empty folder of its own,
                             where the session makes the images it names
                             with make-sample-d88, and the lines shown after it are
                             compared with what it prints (a line "..."
                             stands for any lines)
  <!-- doc-exempt: WHY -->   not run, and WHY says why (it needs sudo,
                             Windows, or it is code or a message, not a
                             command)

A block with no marker is an error, so that no new block is left out
unseen. With --list, prints each block's place and marker and runs
nothing. Run on a fresh clone by .ci/run, after the build and the tests.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
MARKER = re.compile(r"^<!-- doc-(run|session|exempt)(?:: (.+?))? -->$")


def blocks_of(path):
    """(line number, marker, reason, text) of each code block of `path`."""
    lines = open(path, encoding="utf-8").read().split("\n")
    found = []
    i = 0
    while i < len(lines):
        line = lines[i]
        previous = lines[i - 1] if i > 0 else ""
        marker = MARKER.match(previous.strip())
        if line.startswith("```"):
            end = i + 1
            while end < len(lines) and not lines[end].startswith("```"):
                end += 1
            found.append((i + 1, marker, "\n".join(lines[i + 1:end])))
            i = end + 1
            continue
        # An indented block: after a blank line or a marker, not inside a list.
        starts = line.startswith("    ") and (previous.strip() == "" or marker)
        in_list = i >= 2 and lines[i - 2].lstrip().startswith(("- ", "* ", "|"))
        if starts and not (in_list and not marker):
            end = i
            while end < len(lines) and (lines[end].startswith("    ") or lines[end] == ""):
                end += 1
            while end > i and lines[end - 1] == "":
                end -= 1
            found.append((i + 1, marker, "\n".join(l[4:] for l in lines[i:end])))
            i = end
            continue
        i += 1
    return [(number, m.group(1) if m else None, m.group(2) if m else None, text)
            for number, m, text in found]


def documents():
    return ["README.md"] + sorted(os.path.relpath(p, ROOT)
                                  for p in glob.glob(os.path.join(ROOT, "docs", "*.md")))


def make_session_files(folder):
    """The folder the sessions start in: each session makes the files it
    names with make-sample-d88 (on the PATH from build/), as a reader would."""
    os.makedirs(os.path.join(folder, "work"))


def session_environment():
    env = dict(os.environ, PATH=os.path.join(ROOT, "build") + os.pathsep + os.environ["PATH"],
               LANG="C.UTF-8", LANGUAGE="")
    env.pop("LC_ALL", None)
    env.pop("LC_MESSAGES", None)
    # The Japanese locales the language tests made, where they did.
    locales = os.path.join(ROOT, "build", "test-locales")
    if os.path.isdir(locales):
        env["LOCPATH"] = locales
    return env


def run_session(text, folder):
    """Runs each `$ ` line of `text` from `folder/work`; the failures, as text."""
    env = session_environment()
    cwd = os.path.join(folder, "work")
    status = 0
    failures = []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        if not lines[i].startswith("$ "):
            i += 1
            continue
        command = lines[i][2:]
        i += 1
        # A command goes on over lines that start "> ", as a shell shows it.
        while i < len(lines) and lines[i].startswith("> "):
            command += "\n" + lines[i][2:]
            i += 1
        shown = []
        while i < len(lines) and not lines[i].startswith("$ "):
            shown.append(lines[i])
            i += 1
        # A `cd` carries over to the next command of the session.
        # So is the status, for `echo $?`.
        script = f"(exit {status})\n{command}\nstatus=$?; echo \"@@$PWD\"; exit $status"
        run = subprocess.run(["bash", "-c", script], cwd=cwd, env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT)
        status = run.returncode
        printed = run.stdout.decode("utf-8", "replace").rstrip("\n").split("\n")
        cwd = printed.pop()[2:]
        if printed == [""]:
            printed = []
        if not matches(shown, printed):
            failures.append(f"$ {command}\n--- shown:\n" + "\n".join(shown) + "\n--- printed:\n"
                            + "\n".join(printed))
    return failures


def matches(shown, printed):
    """Whether `printed` is `shown`, a line "..." standing for any lines."""
    if not shown:
        return not printed
    if shown[0].strip() == "...":
        rest = shown[1:]
        return any(matches(rest, printed[k:]) for k in range(len(printed) + 1))
    return bool(printed) and printed[0].rstrip() == shown[0].rstrip() and matches(
        shown[1:], printed[1:])


def tree_state():
    """What git sees changed or new in the tree (build folders are ignored)."""
    return subprocess.run(["git", "status", "--porcelain"], cwd=ROOT, stdout=subprocess.PIPE,
                          text=True).stdout


def main():
    listing = "--list" in sys.argv[1:]
    failures = []
    before = tree_state()
    for document in documents():
        for number, marker, reason, text in blocks_of(os.path.join(ROOT, document)):
            place = f"{document}:{number}"
            if listing:
                print(f"{place}: {marker}{': ' + reason if reason else ''}")
                continue
            if marker is None:
                failures.append(f"{place}: a block with no doc-run, doc-session or doc-exempt")
            elif marker == "exempt" and not reason:
                failures.append(f"{place}: doc-exempt without saying why")
            elif marker == "run":
                print(f"== {place}", flush=True)
                if subprocess.run(["bash", "-e", "-c", text], cwd=ROOT,
                                  env=session_environment()).returncode != 0:
                    failures.append(f"{place}: the commands failed")
            elif marker == "session":
                # Each session in a folder of its own, as a reader would try it.
                print(f"== {place} (a session)", flush=True)
                folder = tempfile.mkdtemp()
                make_session_files(folder)
                failures += [f"{place}: {f}" for f in run_session(text, folder)]
                shutil.rmtree(folder)
    # A command the docs show leaves nothing in the tree but its build
    # folders (and a file it regenerates stays as committed).
    after = tree_state()
    if not listing and after != before:
        failures.append("the commands changed the tree:\n" + after)
    for failure in failures:
        print(failure, file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
