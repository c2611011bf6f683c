#!/usr/bin/python3
"""Renders corpus pages with their content as the typed writer wrote it.

WRITTEN_DIR holds <id>.bin for each page that the rendering test of the
typed corpus tests wrote back losslessly and whose bytes changed (ids of
the content oracle's index.tsv). For each file, every such page's Contents
is replaced by those bytes in one copy, and each page is rendered from the
copy and from the unchanged file (both saved by pikepdf, so that only the
content differs) with `pdftoppm -r 72 -gray`, one run for each run of
consecutive pages (page by page where such a run fails). `qpdf --check` of the copy
must report no content error. Files are worked on in parallel, JOBS at a
time (the cores this process may use when not given). Writes RESULT, one
line a page and one a file:

  <id> same|differs|unrendered|unopened (unrendered: not even the original)
  qpdf <file> ok|<the last lines of qpdf --check where it names content>

Usage: render_round_trip.py CORPUS_DIR ORACLE_DIR WRITTEN_DIR RESULT [JOBS]
"""

import multiprocessing
import os
import re
import subprocess
import sys
import tempfile

import pikepdf

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'cos', 'testing'))
from corpus_index import open_pdf, passwords, run_tool  # noqa: E402


def render(path, page):
    out = run_tool(['pdftoppm', '-r', '72', '-gray', '-f', str(page + 1), '-l', str(page + 1), path],
                   cpu_seconds=120)
    return out.stdout if out.returncode == 0 else None


def render_range(path, first, last, folder):
    """{page: the PGM pdftoppm writes} for pages first to last from one run,
    or None when the run fails or leaves out a page of the range."""
    prefix = os.path.join(folder, 'p')
    try:
        out = run_tool(['pdftoppm', '-r', '72', '-gray', '-f', str(first + 1), '-l', str(last + 1), path, prefix],
                       cpu_seconds=120 * (last - first + 1))
    except subprocess.TimeoutExpired:
        return None
    found = {}
    for name in os.listdir(folder):
        m = re.match(r'p-0*(\d+)\.pgm$', name)
        if m:
            with open(os.path.join(folder, name), 'rb') as f:
                found[int(m.group(1)) - 1] = f.read()
            os.remove(os.path.join(folder, name))
    if out.returncode != 0 or sorted(found) != list(range(first, last + 1)):
        return None
    return found


def picture(found, path, page):
    return found[page] if found is not None else render(path, page)


# Pages of one pdftoppm run at most, so that a worker holds few pictures.
RUN_PAGES = 16


def outcomes(original, changed, pages, folder):
    """{page: same|differs|unrendered} for the pages, each rendered from both
    files: a file's start and parse are most of pdftoppm's cost, so each run
    of consecutive pages is one pdftoppm run on each file, read page by page
    as before where such a run fails."""
    wanted = sorted(set(pages))
    result = {}
    start = 0
    while start < len(wanted):
        end = start
        while end + 1 < len(wanted) and wanted[end + 1] == wanted[end] + 1 and end + 1 - start < RUN_PAGES:
            end += 1
        first, last = wanted[start], wanted[end]
        paths = (original, changed)
        both = [render_range(path, first, last, folder) if last > first else None for path in paths]
        # The run's last page rendered alone as well: pictures taken for the
        # wrong pages send the run page by page.
        both = [found if found is None or picture(found, path, last) == render(path, last) else None
                for found, path in zip(both, paths)]
        for page in range(first, last + 1):
            before, after = [picture(found, path, page) for found, path in zip(both, paths)]
            # unrendered: pdftoppm cannot render the original page either.
            result[page] = 'unrendered' if before is None else 'same' if before == after else 'differs'
        start = end + 1
    return result


def one(job):
    corpus, written, rel, pages, secrets = job
    pdf, _ = open_pdf(os.path.join(corpus, rel), secrets, inherit_page_attributes=False)
    if pdf is None:
        return ['%s unopened' % ident for ident, _ in pages]
    lines = []
    with tempfile.TemporaryDirectory() as tmp, pdf:
        original = os.path.join(tmp, 'a.pdf')
        changed = os.path.join(tmp, 'b.pdf')
        pdf.save(original)
        for ident, page in pages:
            with open(os.path.join(written, ident + '.bin'), 'rb') as f:
                pdf.pages[page].obj.Contents = pdf.make_stream(f.read())
        pdf.save(changed)
        check = run_tool(['qpdf', '--check', changed], cpu_seconds=120, text=True, errors='replace')
        text = check.stdout + check.stderr
        complaints = [l for l in text.splitlines() if 'content' in l.lower() and
                      ('error' in l.lower() or 'warning' in l.lower())]
        lines.append('qpdf %s %s' % (rel, ' | '.join(complaints)[-300:] if complaints else 'ok'))
        pictures = os.path.join(tmp, 'pictures')
        os.mkdir(pictures)
        outcome = outcomes(original, changed, [page for _, page in pages], pictures)
        for ident, page in pages:
            lines.append('%s %s' % (ident, outcome[page]))
    return lines


def main():
    corpus, oracle, written, result = sys.argv[1:5]
    secrets = passwords(corpus)
    files = {}
    with open(os.path.join(oracle, 'index.tsv'), encoding='utf-8') as f:
        for line in f:
            ident, rel, page = line.rstrip('\n').split('\t')[:3]
            if os.path.exists(os.path.join(written, ident + '.bin')):
                files.setdefault(rel, []).append((ident, int(page)))
    jobs = [(corpus, written, rel, pages, secrets.get(rel, [])) for rel, pages in sorted(files.items())]
    # The largest files first, so that the pool ends together.
    jobs.sort(key=lambda job: -len(job[3]))
    workers = int(sys.argv[5]) if len(sys.argv) > 5 else len(os.sched_getaffinity(0))
    with multiprocessing.Pool(workers) as pool:
        results = pool.map(one, jobs, chunksize=1)
    with open(result, 'w', encoding='utf-8') as f:
        for lines in results:
            f.write(''.join(line + '\n' for line in lines))
    return 0


if __name__ == '__main__':
    sys.exit(main())
