#!/usr/bin/python3
"""`mutool trace` of every corpus file, once, for the oracles that read what
mutool draws (the transforms, the glyphs, the glyph streams, the engine's
content bits): each of them traced the whole corpus by itself.

    corpus_traces.py CORPUS_DIR OUT_DIR

OUT_DIR/<n>.trace holds the standard output of `mutool trace PATH` (no
password) for the n-th file: every file of the manifest and every PDF of
cad/. OUT_DIR/index.tsv: one line a traced file: the file's real path, PATH
as given to mutool (which its first line carries), the exit status, the CPU
seconds it used and n. A run ended by its limits is left out, so that the
readers (corpus_index.cached_trace) run mutool themselves under their own.
Three mutool runs at a time.
"""

import concurrent.futures
import os
import resource
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from corpus_index import manifest  # noqa: E402

# The highest CPU limit of the readers; each still compares its own.
CPU_SECONDS = 120
# For a run that hangs without using the processor.
WALL_SECONDS = 4 * CPU_SECONDS


def trace(job):
    n, path, out = job
    name = os.path.join(out, '%d.trace' % n)
    with open(name, 'wb') as stdout:
        tool = subprocess.Popen(['mutool', 'trace', path], stdout=stdout, stderr=subprocess.DEVNULL)
    try:
        resource.prlimit(tool.pid, resource.RLIMIT_CPU, (CPU_SECONDS + 1, CPU_SECONDS + 1))
    except OSError:
        pass  # ended already
    # Reaped here, for its rusage; the Popen object is kept so that
    # subprocess never reaps it behind wait4's back.
    deadline = time.monotonic() + WALL_SECONDS
    while True:
        pid, status, usage = os.wait4(tool.pid, os.WNOHANG)
        if pid:
            break
        if time.monotonic() > deadline:
            tool.kill()
            pid, status, usage = os.wait4(tool.pid, 0)
            break
        time.sleep(0.02)
    tool.returncode = os.waitstatus_to_exitcode(status)
    if tool.returncode in (-signal.SIGKILL, -signal.SIGXCPU):
        os.remove(name)
        return None
    return os.path.realpath(path), path, tool.returncode, usage.ru_utime + usage.ru_stime, n


def main():
    corpus, out = sys.argv[1], sys.argv[2]
    # The corpus tests read the same folder: the given one unless the
    # environment names another.
    corpus = os.environ.get('PLOTMERE_CORPUS_DIR') or corpus
    os.makedirs(out, exist_ok=True)
    # No index while the traces are rewritten: the readers then trace alone.
    if os.path.exists(os.path.join(out, 'index.tsv')):
        os.remove(os.path.join(out, 'index.tsv'))
    files = [row['file'] for row in manifest(corpus, checks=None)]
    cad = os.path.join(corpus, 'cad')
    files += sorted('cad/' + name for name in os.listdir(cad) if name.endswith('.pdf') and 'cad/' + name not in files)
    jobs = [(n, os.path.join(corpus, relative), out) for n, relative in enumerate(files)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        done = [row for row in pool.map(trace, jobs) if row is not None]
    with open(os.path.join(out, 'index.tsv.part'), 'w', encoding='utf-8') as index:
        for real, path, code, cpu, n in done:
            index.write('%s\t%s\t%d\t%.3f\t%d\n' % (real, path, code, cpu, n))
    os.replace(os.path.join(out, 'index.tsv.part'), os.path.join(out, 'index.tsv'))
    return 0


if __name__ == '__main__':
    sys.exit(main())
