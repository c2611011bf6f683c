#!/usr/bin/env python3
"""Link starts and page-number comparisons on the text lines of real PDFs.

  page_texts_oracle.py CORPUS OUT

The PDFs of pypdf-samples/ and cad/ and every sixth of pdfjs/ (by name) go
through pdftotext (first three pages, each child held to 20 s of CPU and a
minute of wall clock); each line is also taken with link marks put in at
random places. For every lower-cased line,
OUT gets "url<TAB>start<TAB>expected<TAB>line" rows (str.find in this order:
"www.", "http:", "https:"), and for pairs of lines "pages<TAB>expected<TAB>a
<TAB>b" rows, from re.sub over the runs of digits. Positions count UTF-16
units. Prints the numbers of files read and of rows written.
"""
import array
import pathlib
import random
import re
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "folian/cos/testing"))
from corpus_index import run_limited  # noqa: E402

RUN = re.compile(r"[0-9]+")
PLACE = "\x00"


def units(text):
    """The text with one character per UTF-16 code unit."""
    return "".join(map(chr, array.array("H", text.encode("utf-16-le", "surrogatepass"))))


def find_url_start(text, start):
    if start < 0 or start >= len(text):
        return -1
    for mark in ("www.", "http:", "https:"):
        at = text.find(mark, start)
        if at >= 0:
            return at
    return -1


def compare_page_numbers(a, b):
    if a == b:
        return 0
    if RUN.sub(PLACE, a) != RUN.sub(PLACE, b):
        return -1
    return sum(x != y for x, y in zip(RUN.findall(a), RUN.findall(b)))


def lines_of(pdf):
    try:
        done = run_limited(["pdftotext", "-q", "-l", "3", "-enc", "UTF-8", str(pdf), "-"], (20, 20), timeout=60)
    except subprocess.TimeoutExpired:
        return None
    if done.returncode != 0:
        return None
    text = done.stdout.decode("utf-8", "replace").replace("\t", " ").replace("\r", " ").replace("\f", "\n")
    return [line for line in text.split("\n") if line.strip()]


def renumber(line, rng):
    """The line with some of its digit runs replaced."""
    def swap(m):
        if rng.randrange(2):
            return m.group(0)
        return str(rng.randrange(10 ** rng.randrange(1, 4)))
    return RUN.sub(swap, line)


def with_marks(line, rng):
    for _ in range(rng.randrange(1, 4)):
        at = rng.randrange(len(line) + 1)
        line = line[:at] + rng.choice(["www.", "http:", "https:", "http://www.", "ww.", "http"]) + line[at:]
    return line


def corpus_files(corpus):
    pdfjs = sorted((corpus / "pdfjs").glob("*.pdf"))
    return sorted((corpus / "pypdf-samples").glob("*.pdf")) + sorted((corpus / "cad").glob("*.pdf")) + pdfjs[::6]


def write_url_rows(out, u, text, rng):
    """Rows for the ends, a random start and each mark and the unit after it."""
    starts = {-1, 0, len(u), len(u) + 5, rng.randrange(len(u) + 1)}
    for mark in ("www.", "http:", "https:"):
        at = u.find(mark)
        while at >= 0:
            starts.update({at, at + 1})
            at = u.find(mark, at + 1)
    for start in sorted(starts):
        out.write(f"url\t{start}\t{find_url_start(u, start)}\t{text}\n")
    return len(starts)


def main():
    corpus, out_path = pathlib.Path(sys.argv[1]), sys.argv[2]
    rng = random.Random(20261216)
    files = rows = 0
    with open(out_path, "w", encoding="utf-8", errors="surrogatepass") as out:
        for pdf in corpus_files(corpus):
            lines = lines_of(pdf)
            if lines is None:
                continue
            files += 1
            for k, line in enumerate(lines):
                for lower in (line.lower(), with_marks(line, rng).lower()):
                    rows += write_url_rows(out, units(lower), lower, rng)
                others = [line, renumber(line, rng), line + "1"]
                if k + 1 < len(lines):
                    others.append(lines[k + 1])
                for other in others:
                    if PLACE in line or PLACE in other:
                        continue
                    out.write(f"pages\t{compare_page_numbers(units(line), units(other))}\t{line}\t{other}\n")
                    rows += 1
    print(f"{files} files, {rows} rows")


if __name__ == "__main__":
    main()
