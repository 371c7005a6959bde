#!/usr/bin/env python3
"""The catalogue of texts and its translations.

    po/catalogue.py pot [OUT]            writes the template (po/quorlin.pot)
    po/catalogue.py table PO OUT         writes the C++ table of PO's texts
    po/catalogue.py check [PO...]        checks each translation is whole

The catalogue is report/texts.def: one TEXT(identifier, "English") a text.
In a PO file each entry has the identifier as its msgctxt and the English
text as its msgid. `table` puts the English text in place of an entry that
is missing, fuzzy, untranslated or made for another English text, and
says so; `check` fails on any of these, and on a translation whose
argument marks differ from its English text's (numbered marks may put the
arguments in another order).
"""
import codecs
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DEF = os.path.join(ROOT, "report", "texts.def")

ENTRY = re.compile(r'^TEXT\(\s*(k\w+)\s*,\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\)', re.M | re.S)
LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')
MARK = re.compile(r"%(?:(\d+)\$)?0?\d*([sdX%])")


def catalogue():
    """(identifier, English text in C escapes, comment) in order."""
    with open(DEF, encoding="utf-8") as source:
        text = source.read()
    entries = []
    for match in ENTRY.finditer(text):
        english = "".join(LITERAL.findall(match.group(2)))
        entries.append((match.group(1), english))
    return entries


def marks(text):
    """The argument marks of a text: (argument number, conversion) each."""
    found = []
    following = 0
    for match in MARK.finditer(text):
        if match.group(2) == "%":
            continue
        if match.group(1):
            number = int(match.group(1))
        else:
            following += 1
            number = following
        found.append((number, match.group(2)))
    return sorted(set(found))


def po_string(text, lead):
    """A C-escaped text as PO writes it: split after each \\n."""
    pieces = re.findall(r"(?:[^\\]|\\.)*?\\n|(?:[^\\]|\\.)+$", text) if text else [""]
    if len(pieces) <= 1:
        return '%s "%s"\n' % (lead, text)
    return '%s ""\n' % lead + "".join('"%s"\n' % piece for piece in pieces if piece)


def write_pot(out):
    lines = ['# The texts of quorlin and d88info.\n',
             '#, fuzzy\n', 'msgid ""\n', 'msgstr ""\n',
             '"Project-Id-Version: quorlin\\n"\n',
             '"MIME-Version: 1.0\\n"\n',
             '"Content-Type: text/plain; charset=UTF-8\\n"\n',
             '"Content-Transfer-Encoding: 8bit\\n"\n']
    for identifier, english in catalogue():
        lines.append("\n")
        if "%" in english:
            lines.append("#, c-format\n")
        lines.append('msgctxt "%s"\n' % identifier)
        lines.append(po_string(english, "msgid"))
        lines.append('msgstr ""\n')
    with open(out, "w", encoding="utf-8") as pot:
        pot.writelines(lines)


def read_po(path):
    """{(msgctxt, msgid): (msgstr, fuzzy)}, texts in C escapes."""
    entries = {}
    fields = {}
    flags = ""
    current = None

    def finish():
        if "msgid" in fields and fields.get("msgid") != "":
            key = (fields.get("msgctxt", ""), fields["msgid"])
            entries[key] = (fields.get("msgstr", ""), "fuzzy" in flags)

    with open(path, encoding="utf-8") as po:
        for line in po:
            line = line.strip()
            if not line:
                finish()
                fields, flags, current = {}, "", None
            elif line.startswith("#,"):
                flags += line
            elif line.startswith("#"):
                continue
            elif line.startswith('"'):
                fields[current] += "".join(LITERAL.findall(line))
            else:
                current, _, rest = line.partition(" ")
                fields[current] = "".join(LITERAL.findall(rest))
    finish()
    return entries


def problems(po_path):
    """What keeps each text of the catalogue from its translation."""
    entries = read_po(po_path)
    wanted = catalogue()
    found = {}
    for identifier, english in wanted:
        translation = entries.get((identifier, english))
        if translation is None:
            found[identifier] = "no translation of this English text"
        elif translation[1]:
            found[identifier] = "fuzzy"
        elif translation[0] == "":
            found[identifier] = "untranslated"
        elif marks(translation[0]) != marks(english):
            found[identifier] = "its arguments differ from the English text's"
    known = {identifier for identifier, _ in wanted}
    for context, _ in entries:
        if context not in known:
            found[context] = "not in the catalogue"
    return found


def write_table(po_path, out):
    entries = read_po(po_path)
    bad = problems(po_path)
    lines = []
    for identifier, english in catalogue():
        text = english if identifier in bad else entries[(identifier, english)][0]
        lines.append('"%s",  // %s\n' % (text, identifier))
    for identifier, why in sorted(bad.items()):
        print("%s: %s: %s; the English text is used" % (po_path, identifier, why),
              file=sys.stderr)
    with open(out + ".new", "w", encoding="utf-8") as table:
        table.writelines(lines)
    os.replace(out + ".new", out)
    # Beside it, the bytes of the longest text of one line in either
    # language, for the fixed buffers of words (report/words_room.h).
    longest = 0
    for identifier, english in catalogue():
        for text in (english, entries[(identifier, english)][0] if identifier not in bad else english):
            raw = codecs.escape_decode(text.encode("utf-8"))[0]
            if b"\n" not in raw:
                longest = max(longest, len(raw))
    room = os.path.join(os.path.dirname(out), "texts_room.inc")
    with open(room + ".new", "w", encoding="utf-8") as number:
        number.write("%d\n" % longest)
    os.replace(room + ".new", room)


def main(argv):
    if len(argv) >= 1 and argv[0] == "pot":
        write_pot(argv[1] if len(argv) > 1 else os.path.join(HERE, "quorlin.pot"))
        return 0
    if len(argv) == 3 and argv[0] == "table":
        write_table(argv[1], argv[2])
        return 0
    if len(argv) >= 1 and argv[0] == "check":
        paths = argv[1:] or [os.path.join(HERE, "ja.po")]
        failed = False
        for path in paths:
            for identifier, why in sorted(problems(path).items()):
                print("%s: %s: %s" % (path, identifier, why), file=sys.stderr)
                failed = True
        return 1 if failed else 0
    print(__doc__, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
