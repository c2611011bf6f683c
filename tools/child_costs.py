#!/usr/bin/python3
"""What a Python test or oracle spends in the tools it starts: runs the
script as its test command would, and sums the rusage of every child that
subprocess waits for (wait4), by tool.

    tools/child_costs.py OUT.tsv SCRIPT [ARGS...]

OUT.tsv gets one row a tool (the program's name; for python3, node,
timeout and mutool the next argument's as well): starts, user, sys (CPU
seconds), minor faults, and a first row "self" for the script's own
process. The script's exit status is kept. A child that the script reaps
itself, not through subprocess (os.wait4 of its own), is counted in
neither; the rows are the measure of tool starts, which tools/test_costs.py
shows only as a test's whole CPU time.
"""

import atexit
import collections
import os
import resource
import runpy
import subprocess
import sys
import threading

_costs = collections.defaultdict(lambda: [0, 0.0, 0.0, 0])
_lock = threading.Lock()
_try_wait = subprocess.Popen._try_wait


def _tool(args):
    args = [str(a) for a in (args if isinstance(args, (list, tuple)) else str(args).split())]
    name = os.path.basename(args[0]) if args else '?'
    if name.startswith(('python', 'node', 'timeout', 'mutool')) and len(args) > 1:
        # The script or subcommand says which tool it is.
        following = next((a for a in args[1:] if not a.startswith('-') and not a.replace('.', '').isdigit()),
                         args[1])
        name += ' ' + os.path.basename(following)
    return name


def _counted_try_wait(self, wait_flags):
    # subprocess reaps its children here (Popen.wait and communicate): the
    # same wait, with wait4's rusage of the child kept.
    try:
        pid, status, usage = os.wait4(self.pid, wait_flags)
    except ChildProcessError:
        return _try_wait(self, wait_flags)
    if pid == self.pid:
        with _lock:
            cost = _costs[_tool(self.args)]
            cost[0] += 1
            cost[1] += usage.ru_utime
            cost[2] += usage.ru_stime
            cost[3] += usage.ru_minflt
    return (pid, status)


def _write(out):
    own = resource.getrusage(resource.RUSAGE_SELF)
    with open(out, 'w', encoding='utf-8') as f:
        f.write('tool\tstarts\tuser\tsys\tminor_faults\n')
        f.write('self\t1\t%.2f\t%.2f\t%d\n' % (own.ru_utime, own.ru_stime, own.ru_minflt))
        for name, (starts, user, system, faults) in sorted(_costs.items(), key=lambda kv: -(kv[1][1] + kv[1][2])):
            f.write('%s\t%d\t%.2f\t%.2f\t%d\n' % (name, starts, user, system, faults))


def main():
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    out, script = sys.argv[1], sys.argv[2]
    subprocess.Popen._try_wait = _counted_try_wait
    atexit.register(_write, os.path.abspath(out))
    sys.argv = sys.argv[2:]
    sys.path.insert(0, os.path.dirname(os.path.abspath(script)))
    runpy.run_path(script, run_name='__main__')
    return 0


if __name__ == '__main__':
    sys.exit(main())
