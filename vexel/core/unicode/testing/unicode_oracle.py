#!/usr/bin/env python3
"""Checks the compiled Unicode tables, as the test dumps them, against
Python's unicodedata.

Input lines (tab-separated, hexadecimal codes):
  fold    <code point>  <replacement>
  accent  <base>        <spacing accent>  <composed>
Prints one summary line per table; exits 1 with the faults listed.
"""
import sys
import unicodedata

BLOCK = range(0x1D400, 0x1D800)
# The combining mark each spacing accent stands for.
MARK = {0x00B4: 0x0301, 0x02CA: 0x0301, 0x02C6: 0x0302, 0x00A8: 0x0308, 0x0060: 0x0300,
        0x02DA: 0x030A, 0x02DC: 0x0303, 0x02C9: 0x0304, 0x02D8: 0x0306, 0x02DB: 0x0328,
        0x02C7: 0x030C, 0x030F: 0x030F, 0x0311: 0x0311, 0x00B8: 0x0327, 0x02D9: 0x0307,
        0x02DD: 0x030B}
CANONICAL = 178


def main():
    fold, accents, faults = [], [], []
    with open(sys.argv[1], encoding="ascii") as f:
        for line in f:
            kind, *codes = line.split()
            (fold if kind == "fold" else accents).append([int(c, 16) for c in codes])

    assigned = [cp for cp in BLOCK if unicodedata.category(chr(cp)) != "Cn"]
    unassigned = [cp for cp in BLOCK if unicodedata.category(chr(cp)) == "Cn"]
    if [cp for cp, _ in fold] != assigned:
        faults.append("fold code points differ from the assigned ones of the block, in order")
    for cp, to in fold:
        want = unicodedata.decomposition(chr(cp))
        if want != f"<font> {to:04X}":
            faults.append(f"fold U+{cp:04X} -> U+{to:04X}, unicodedata says {want!r}")
    present_unassigned = sorted(set(unassigned) & {cp for cp, _ in fold})
    if present_unassigned:
        faults.append(f"unassigned code points present: {present_unassigned}")
    print(f"fold records {len(fold)}, unassigned absent {len(unassigned) - len(present_unassigned)}")

    equal = 0
    for base, accent, composed in accents[:CANONICAL]:
        mark = MARK.get(accent)
        nfc = unicodedata.normalize("NFC", chr(base) + chr(mark)) if mark else ""
        if nfc == chr(composed):
            equal += 1
        else:
            faults.append(f"accent U+{base:04X} U+{accent:04X} -> U+{composed:04X}, NFC gives {nfc!r}")
    print(f"canonical accent records {equal} equal to NFC")

    # Of the others, the dotless i and the comma as cedilla have an NFC twin:
    # the dotted i with the mark, the letter with a combining cedilla.
    twins = 0
    for base, accent, composed in accents[CANONICAL:]:
        if base == 0x0131:
            twin = unicodedata.normalize("NFC", "i" + chr(MARK[accent]))
        elif accent == 0x002C:
            twin = unicodedata.normalize("NFC", chr(base) + "\u0327")
        else:
            continue
        twins += 1
        if twin != chr(composed):
            faults.append(f"accent U+{base:04X} U+{accent:04X} -> U+{composed:04X}, its twin gives {twin!r}")
    print(f"other accent records {len(accents) - CANONICAL}, {twins} with an NFC twin")

    for fault in faults:
        print("FAULT", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
