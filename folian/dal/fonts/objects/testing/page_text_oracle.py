#!/usr/bin/python3
"""The oracle of the page-text check: pdftotext's text of every page.

    page_text_oracle.py CORPUS_DIR OUT_DIR

Every corpus file that opens (qpdf's check "ok" or "warnings", unencrypted
or with its known password): `pdftotext -raw -enc UTF-8`, split at the form
feed that ends each page. OUT_DIR/index.tsv: one line per file: its path
relative to the corpus, the number n of OUT_DIR/<n>.txt (the whole output),
the password ("" for none); OUT_DIR/cpu.txt: the CPU seconds (user and
system) of all pdftotext runs. Files pdftotext refuses or that take over two minutes are left out. Three
runs at a time.
"""

import concurrent.futures
import os
import resource
import subprocess
import sys


def passwords(corpus):
    known = {}
    with open(os.path.join(corpus, "passwords.tsv"), encoding="utf-8") as f:
        next(f)
        for line in f:
            cells = line.rstrip("\n").split("\t")
            if len(cells) >= 2:
                known.setdefault(cells[0], cells[1])
    return known


def run(corpus, out, n, relative, password):
    target = os.path.join(out, "%d.txt" % n)
    command = ["pdftotext", "-raw", "-enc", "UTF-8"]
    if password:
        command += ["-upw", password]
    command += [os.path.join(corpus, relative), target]
    try:
        done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    except (OSError, subprocess.TimeoutExpired):
        return None
    if done.returncode != 0 or not os.path.exists(target):
        return None
    return relative, n, password


def main():
    corpus, out = sys.argv[1], sys.argv[2]
    # The corpus tests read the same folder: the given one unless the
    # environment names another.
    corpus = os.environ.get("PLOTMERE_CORPUS_DIR") or corpus
    os.makedirs(out, exist_ok=True)
    known = passwords(corpus)
    jobs = []
    with open(os.path.join(corpus, "manifest.tsv"), encoding="utf-8") as manifest:
        next(manifest)
        for line in manifest:
            cells = line.rstrip("\n").split("\t")
            if len(cells) < 5 or cells[4] not in ("ok", "warnings"):
                continue
            if cells[2] == "yes" and cells[0] not in known:
                continue
            jobs.append((cells[0], known.get(cells[0], "") if cells[2] == "yes" else ""))
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        results = list(pool.map(lambda n: run(corpus, out, n, *jobs[n]), range(len(jobs))))
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    with open(os.path.join(out, "index.tsv"), "w", encoding="utf-8") as index:
        for result in results:
            if result:
                index.write("%s\t%d\t%s\n" % result)
    with open(os.path.join(out, "cpu.txt"), "w") as f:
        f.write("%.3f\n" % (after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime))


if __name__ == "__main__":
    main()
