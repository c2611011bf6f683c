#!/usr/bin/python3
"""The oracle of the font-object check: what mutool draws for the embedded
fonts of the corpus.

    trace_glyphs_oracle.py CORPUS_DIR OUT_DIR

For every unencrypted corpus file that qpdf checks "ok", `mutool trace`
lists each shown glyph with its font, Unicode value, glyph index and advance.
OUT_DIR/index.tsv: one line per file: its path relative to the corpus, then
the number n of OUT_DIR/<n>.tsv, which holds each distinct (font name,
Unicode code points in hex joined by "+", glyph index, advance) once, tab
separated. Glyphs that mutool names instead of numbering (those of
name-keyed CFF programs) are kept only when asked for; for Type 3 fonts
mutool's glyph index is the character code. Three mutool runs at a time, each with a time limit.
"""

import concurrent.futures
import html
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', '..', 'cos', 'testing'))
from corpus_index import cached_trace  # noqa: E402

SPAN = re.compile(r'<span font="([^"]*)"')
GLYPH = re.compile(r'<g unicode="([^"]*)" glyph="([^"]*)" x="[^"]*" y="[^"]*" adv="([^"]*)"')


def trace(corpus, relative, names=False):
    path = os.path.join(corpus, relative)
    done = cached_trace(path, 120)
    if done is None:
        try:
            ran = subprocess.run(["mutool", "trace", path], capture_output=True, timeout=120)
        except subprocess.TimeoutExpired:
            return relative, None
        done = ran.returncode, ran.stdout
    if done[0] != 0:
        return relative, None
    rows = set()
    font = None
    for line in done[1].decode("utf-8", "replace").splitlines():
        m = SPAN.search(line)
        if m:
            font = html.unescape(m.group(1))
            continue
        m = GLYPH.search(line)
        if m and font is not None and (names or m.group(2).isdigit()):
            text = html.unescape(m.group(1))
            code_points = "+".join("%X" % ord(ch) for ch in text)
            rows.add((font, code_points, m.group(2), m.group(3)))
    return relative, rows


def main():
    corpus, out = sys.argv[1], sys.argv[2]
    # The corpus tests read the same folder: the given one unless the
    # environment names another.
    corpus = os.environ.get("PLOTMERE_CORPUS_DIR") or corpus
    os.makedirs(out, exist_ok=True)
    files = []
    with open(os.path.join(corpus, "manifest.tsv"), encoding="utf-8") as manifest:
        next(manifest)
        for line in manifest:
            cells = line.rstrip("\n").split("\t")
            if len(cells) >= 5 and cells[2] == "no" and cells[4] == "ok" and not cells[0].startswith("cad/"):
                files.append(cells[0])
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        results = list(pool.map(lambda f: trace(corpus, f), files))
    with open(os.path.join(out, "index.tsv"), "w", encoding="utf-8") as index:
        for n, (relative, rows) in enumerate(results):
            if not rows:
                continue
            index.write("%s\t%d\n" % (relative, n))
            with open(os.path.join(out, "%d.tsv" % n), "w", encoding="utf-8") as f:
                for row in sorted(rows):
                    f.write("\t".join(row) + "\n")


if __name__ == "__main__":
    main()
