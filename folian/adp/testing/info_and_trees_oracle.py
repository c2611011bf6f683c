#!/usr/bin/python3
"""Oracles for the typed-value corpus test, written once per build.

dates.tsv: for every corpus PDF and each zone (UTC and one half an hour
east of it), what `pdfinfo -isodates` prints for CreationDate and ModDate
("-" when absent, "!" when pdfinfo fails on the file).
trees.tsv: the EmbeddedFiles and Dests name trees of the catalog's Names
dictionary, as pikepdf's NameTree walks them: file, tree, position, name as
UTF-8 in hex, and the value's "number generation" (or "direct").

Usage: info_and_trees_oracle.py CORPUS_DIR OUT_DIR
"""
import concurrent.futures
import os
import subprocess
import sys

import pikepdf

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'cos', 'testing'))
from corpus_index import passwords, run_tool  # noqa: E402

ZONES = {"utc": "UTC0", "half": "XST-00:30"}




def pdf_files(corpus):
    found = []
    for root, _, names in os.walk(corpus):
        for name in names:
            if name.lower().endswith(".pdf"):
                found.append(os.path.relpath(os.path.join(root, name), corpus))
    return sorted(found)


def pdfinfo(corpus, rel, zone, pwds):
    attempts = [[]] + [["-upw", p] for p in pwds] + [["-opw", p] for p in pwds]
    for extra in attempts:
        try:
            run = run_tool(["pdfinfo", "-isodates"] + extra + [os.path.join(corpus, rel)],
                           env={"TZ": ZONES[zone], "PATH": "/usr/bin:/bin"})
        except subprocess.TimeoutExpired:
            return rel, zone, None
        if run.returncode == 0:
            found = {}
            for line in run.stdout.decode("utf-8", "replace").splitlines():
                for key in ("CreationDate", "ModDate"):
                    if line.startswith(key + ":"):
                        found[key] = line[len(key) + 1:].strip()
            return rel, zone, found
    return rel, zone, None


def trees(corpus, rel, pwds):
    rows = []
    for pwd in [""] + pwds:
        try:
            pdf = pikepdf.open(os.path.join(corpus, rel), password=pwd)
            break
        except Exception:
            pdf = None
    if pdf is None:
        return rows
    with pdf:
        try:
            names = pdf.Root.get("/Names")
            if not isinstance(names, pikepdf.Dictionary):
                return rows
            for tree in ("EmbeddedFiles", "Dests"):
                root = names.get("/" + tree)
                if root is None or not isinstance(root, pikepdf.Dictionary):
                    continue
                for i, (key, value) in enumerate(pikepdf.NameTree(root).items()):
                    n, g = value.objgen
                    rows.append((rel, tree, str(i), key.encode("utf-8").hex(),
                                 "%d %d" % (n, g) if n else "direct"))
        except Exception as e:  # a tree pikepdf cannot walk is left out
            rows.append((rel, "error", "0", "", type(e).__name__))
    return rows


def main():
    corpus, out = sys.argv[1], sys.argv[2]
    # The corpus tests read the same folder: the given one unless the
    # environment names another.
    corpus = os.environ.get("PLOTMERE_CORPUS_DIR") or corpus
    os.makedirs(out, exist_ok=True)
    known = passwords(corpus)
    files = pdf_files(corpus)
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        jobs = [pool.submit(pdfinfo, corpus, rel, zone, known.get(rel, [])) for rel in files for zone in ZONES]
        results = sorted(job.result()[:2] + (job.result()[2],) for job in jobs)
    with open(os.path.join(out, "dates.tsv"), "w", encoding="utf-8") as f:
        for rel, zone, found in results:
            for key in ("CreationDate", "ModDate"):
                value = "!" if found is None else found.get(key, "-")
                f.write("%s\t%s\t%s\t%s\n" % (rel, key, zone, value))
    with open(os.path.join(out, "trees.tsv"), "w", encoding="utf-8") as f:
        for rel in files:
            for row in trees(corpus, rel, known.get(rel, [])):
                f.write("\t".join(row) + "\n")


if __name__ == "__main__":
    main()
