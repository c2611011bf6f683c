"""The corpus manifest and its known passwords, as every oracle script reads
them, and the bounded run of a reference tool."""

import csv
import os


def passwords(corpus):
    """File -> the passwords passwords.tsv knows for it, in file order."""
    result = {}
    with open(os.path.join(corpus, 'passwords.tsv'), encoding='utf-8') as f:
        for row in csv.DictReader(f, delimiter='\t'):
            if row.get('password') is not None:
                result.setdefault(row['file'], []).append(row['password'])
    return result


def manifest(corpus, checks=('ok',), encrypted=None):
    """The manifest's rows (dicts by column name) of files present in the corpus
    whose qpdf check is one of `checks`, and, when `encrypted` is given, whose
    encrypted column equals it ('yes' or 'no')."""
    rows = []
    with open(os.path.join(corpus, 'manifest.tsv'), encoding='utf-8') as f:
        for row in csv.DictReader(f, delimiter='\t'):
            if checks is not None and row['qpdf_check'] not in checks:
                continue
            if encrypted is not None and row['encrypted'] != encrypted:
                continue
            if os.path.exists(os.path.join(corpus, row['file'])):
                rows.append(row)
    return rows


def open_pdf(path, secrets, **options):
    """The file opened with pikepdf with no password or the first known one
    that works, and that password; (None, None) when none opens it."""
    import pikepdf

    for password in [''] + list(secrets):
        try:
            return pikepdf.open(path, password=password, **options), password
        except Exception:  # noqa: BLE001 - tried with the next password
            continue
    return None, None


def run_limited(args, cpu_limits, timeout=None, **options):
    """subprocess.run(args, capture_output=True, timeout=timeout) with the
    child's RLIMIT_CPU at cpu_limits (soft, hard). The limit is set on the
    started child's pid: with a preexec_fn, Python forks its whole process
    for every child (page tables copied, every page it then writes faulted
    afresh) instead of a vfork."""
    import resource
    import subprocess

    with subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **options) as tool:
        try:
            resource.prlimit(tool.pid, resource.RLIMIT_CPU, cpu_limits)
        except OSError:
            pass  # ended already
        try:
            out, err = tool.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            tool.kill()
            tool.communicate()
            raise
    return subprocess.CompletedProcess(args, tool.returncode, out, err)


def run_tool(args, cpu_seconds=60, **options):
    """subprocess.run of a reference tool, bounded by the CPU time the tool
    uses (other work on the cores slows the clock, not that) and by a
    wall-clock backstop four times as long, at least two minutes, for a tool
    that hangs without using the processor. Past either it raises
    subprocess.TimeoutExpired, as subprocess.run's timeout does. Output is
    captured."""
    import signal
    import subprocess

    options.pop('capture_output', None)
    limit = int(cpu_seconds) + 1
    done = run_limited(args, (limit, limit), timeout=max(120, 4 * cpu_seconds), **options)
    if done.returncode == -signal.SIGKILL:
        raise subprocess.TimeoutExpired(args, cpu_seconds, done.stdout, done.stderr)
    return done


_TRACES = {}


def cached_trace(path, cpu_seconds):
    """(exit status, standard output) of `mutool trace PATH` with no password
    from the corpus traces (corpus_traces.py) in the folder that
    PLOTMERE_CORPUS_TRACES names, the first line carrying PATH as spelled
    here, as a run of the caller's would; None when the folder has no trace
    of the file or the run used more than cpu_seconds of CPU time, and the
    caller then runs mutool itself."""
    folder = os.environ.get('PLOTMERE_CORPUS_TRACES')
    if not folder:
        return None
    index = _TRACES.get(folder)
    if index is None:
        index = {}
        try:
            with open(os.path.join(folder, 'index.tsv'), encoding='utf-8') as f:
                for line in f:
                    real, spelled, code, cpu, n = line.rstrip('\n').split('\t')
                    index[real] = (spelled, int(code), float(cpu), os.path.join(folder, n + '.trace'))
        except OSError:
            pass
        _TRACES[folder] = index
    entry = index.get(os.path.realpath(str(path)))
    # mutool writes the path as given; one it would have to escape is not
    # rewritten here.
    if entry is None or entry[2] >= cpu_seconds or any(c in str(path) for c in '&<>"\n'):
        return None
    spelled, code, _, name = entry
    with open(name, 'rb') as f:
        data = f.read()
    first, newline, rest = data.partition(b'\n')
    if first != b'<document filename="' + os.fsencode(spelled) + b'">' or not newline:
        return None
    return code, b'<document filename="' + os.fsencode(str(path)) + b'">\n' + rest
