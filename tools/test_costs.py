#!/usr/bin/python3
"""The CPU time of each test of a build folder, children included: the
suite's cost on a shared machine, where wall times say little.

    tools/test_costs.py BUILD_DIR JOBS OUT.tsv [NAME_REGEX]
    tools/test_costs.py --plan BUILD_DIR JOBS COSTS.tsv
    tools/test_costs.py --compare BEFORE.tsv AFTER.tsv [COUNT]

Runs the tests CTest lists (`ctest --show-only=json-v1`; those whose names
match NAME_REGEX, with the setup and cleanup steps of the fixtures they
require) on at most JOBS processors at a time, as `ctest -j JOBS` would:
fixtures and DEPENDS first, PROCESSORS and RUN_SERIAL kept, ENVIRONMENT and
WORKING_DIRECTORY set, SKIP_REGULAR_EXPRESSION read. Each test's rusage comes
from wait4 (the test and every child it waited for). OUT.tsv gets one row a
test: name, result, user, sys, cpu (seconds), wall, peak KiB, minor faults,
PROCESSORS; each test's output goes to OUT.tsv.logs/. Exits 1 when a test
fails.

--plan runs nothing: it schedules the tests of COSTS.tsv (a file written
above, on any number of processors) the same way on JOBS otherwise idle
processors, each test taking its CPU time spread over its PROCESSORS, and
prints the makespan, the total CPU, the longest chain of fixtures and
DEPENDS, and the tests that left processors idle while they ran alone.

--compare prints the COUNT (20) costliest tests of two such files side by
side (CPU, user and sys seconds and minor faults of each), ordered by the
larger CPU of the two, and the totals of each file; a test in one file
only shows "-" for the other.
"""

import json
import os
import re
import subprocess
import sys
import time


def values(props, key):
    value = props.get(key, [])
    return value if isinstance(value, list) else [value]


def suite(build, pattern):
    """CTest's tests in listing order, with what each must wait for."""
    listing = subprocess.run(['ctest', '--test-dir', build, '--show-only=json-v1'], capture_output=True, check=True)
    info = {}
    for test in json.loads(listing.stdout)['tests']:
        info[test['name']] = (test, {p['name']: p['value'] for p in test.get('properties', [])})

    setups, cleanups = {}, {}
    for name, (_, props) in info.items():
        for fixture in values(props, 'FIXTURES_SETUP'):
            setups.setdefault(fixture, []).append(name)
        for fixture in values(props, 'FIXTURES_CLEANUP'):
            cleanups.setdefault(fixture, []).append(name)
    chosen = {name for name in info if pattern is None or pattern.search(name)}
    grown = True
    while grown:
        grown = False
        for name in list(chosen):
            for fixture in values(info[name][1], 'FIXTURES_REQUIRED'):
                for step in setups.get(fixture, []) + cleanups.get(fixture, []):
                    if step not in chosen:
                        chosen.add(step)
                        grown = True
    order = [name for name in info if name in chosen]
    before = {}
    for name in order:
        props = info[name][1]
        need = {d for d in values(props, 'DEPENDS') if d in chosen}
        for fixture in values(props, 'FIXTURES_REQUIRED'):
            need.update(s for s in setups.get(fixture, []) if s in chosen and s != name)
        for fixture in values(props, 'FIXTURES_CLEANUP'):
            need.update(m for m in order if m != name and fixture in values(info[m][1], 'FIXTURES_REQUIRED')
                        and not values(info[m][1], 'FIXTURES_CLEANUP'))
        before[name] = need
    return info, order, before


def startable(pending, info, before, done, running, free, serial, jobs):
    """The tests that start now, in listing order, as CTest starts them."""
    started = []
    for name in list(pending):
        props = info[name][1]
        procs = min(int(props.get('PROCESSORS', 1)), jobs)
        if not before[name] <= done or serial or procs > free or (props.get('RUN_SERIAL') and (running or started)):
            continue
        started.append((name, procs))
        free -= procs
        serial = bool(props.get('RUN_SERIAL'))
        pending.remove(name)
    return started


def measure(build, jobs, out_path, pattern):
    info, order, before = suite(build, pattern)
    logs = out_path + '.logs'
    os.makedirs(logs, exist_ok=True)
    done, running, pending = set(), {}, list(order)
    free, serial, failed = jobs, False, 0
    with open(out_path, 'w', encoding='utf-8') as out:
        out.write('name\tresult\tuser\tsys\tcpu\twall\tpeak_kib\tminor_faults\tprocessors\n')
        while pending or running:
            for name, procs in startable(pending, info, before, done, running, free, serial, jobs):
                test, props = info[name]
                env = dict(os.environ)
                for entry in values(props, 'ENVIRONMENT'):
                    key, _, value = entry.partition('=')
                    env[key] = value
                log = open(os.path.join(logs, re.sub(r'[^A-Za-z0-9_.-]', '_', name) + '.log'), 'wb')
                child = subprocess.Popen(test['command'], cwd=props.get('WORKING_DIRECTORY'), env=env, stdout=log,
                                         stderr=subprocess.STDOUT)
                # The Popen object is kept, so that subprocess never reaps
                # the child behind wait4's back.
                running[child.pid] = (name, procs, time.time(), log, child)
                free -= procs
                serial = bool(props.get('RUN_SERIAL'))
            if not running:
                print('test_costs: waiting on tests that cannot start:', pending[:5], file=sys.stderr)
                return 1
            pid, status, usage = os.wait4(-1, 0)
            if pid not in running:
                continue
            name, procs, start, log, child = running.pop(pid)
            child.returncode = os.waitstatus_to_exitcode(status)
            log.close()
            free += procs
            serial = False
            props = info[name][1]
            with open(log.name, 'rb') as f:
                text = f.read().decode('utf-8', 'replace')
            result = 'pass' if child.returncode == 0 else 'fail(%d)' % child.returncode
            if any(re.search(rx, text) for rx in values(props, 'SKIP_REGULAR_EXPRESSION')):
                result = 'skip'
            failed += result.startswith('fail')
            done.add(name)
            out.write('%s\t%s\t%.2f\t%.2f\t%.2f\t%.1f\t%d\t%d\t%s\n' % (
                name, result, usage.ru_utime, usage.ru_stime, usage.ru_utime + usage.ru_stime, time.time() - start,
                usage.ru_maxrss, usage.ru_minflt, props.get('PROCESSORS', 1)))
            out.flush()
    return 1 if failed else 0


def plan(build, jobs, costs_path):
    cpu = {}
    with open(costs_path, encoding='utf-8') as f:
        next(f)
        for line in f:
            fields = line.rstrip('\n').split('\t')
            cpu[fields[0]] = float(fields[4])
    pattern = re.compile('^(%s)$' % '|'.join(re.escape(name) for name in cpu))
    info, order, before = suite(build, pattern)
    missing = [name for name in order if name not in cpu]
    if missing:
        print('test_costs: no cost for', missing[:5], file=sys.stderr)
        return 1

    def length(name):
        return cpu[name] / min(int(info[name][1].get('PROCESSORS', 1)), jobs)

    now, done, pending, running = 0.0, set(), list(order), {}
    free, serial, alone = jobs, False, {}
    while pending or running:
        for name, procs in startable(pending, info, before, done, running, free, serial, jobs):
            running[name] = (now + length(name), procs)
            free -= procs
            serial = bool(info[name][1].get('RUN_SERIAL'))
        if not running:
            print('test_costs: waiting on tests that cannot start:', pending[:5], file=sys.stderr)
            return 1
        name = min(running, key=lambda n: (running[n][0], order.index(n)))
        end, procs = running.pop(name)
        if free > 0:
            # Processors idle while the tests running now held the rest.
            for other in list(running) + [name]:
                alone[other] = alone.get(other, 0.0) + free * (end - now)
        now = end
        free += procs
        serial = False
        done.add(name)

    # (A fixture's setup may come after its users in the listing.)
    finish = {}

    def chain_end(name):
        if name not in finish:
            finish[name] = max((chain_end(b) for b in before[name]), default=0.0) + length(name)
        return finish[name]

    for name in order:
        chain_end(name)
    chain, name = [], max(order, key=lambda n: finish[n])
    while name is not None:
        chain.append(name)
        name = max(before[name], key=lambda n: finish[n], default=None)
    total = sum(cpu[name] for name in order)
    print('tests %d, cpu %.1f s (%.1f min), on %d processors: makespan %.1f s (%.1f min), bound %.1f s'
          % (len(order), total, total / 60, jobs, now, now / 60, max(total / jobs, finish[chain[0]])))
    print('longest chain %.1f s: %s' % (finish[chain[0]], ' <- '.join('%s (%.0f)' % (n, length(n)) for n in chain)))
    print('idle processor-seconds beside:')
    for name, idle in sorted(alone.items(), key=lambda item: -item[1])[:10]:
        if idle >= 1:
            print('  %8.1f  %s' % (idle, name))
    return 0


def read_costs(path):
    rows = {}
    with open(path, encoding='utf-8') as f:
        header = next(f).rstrip('\n').split('\t')
        for line in f:
            fields = dict(zip(header, line.rstrip('\n').split('\t')))
            rows[fields['name']] = fields
    return rows


def compare(before_path, after_path, count):
    before, after = read_costs(before_path), read_costs(after_path)

    def cpu(rows, name):
        return float(rows[name]['cpu']) if name in rows else -1.0

    def cells(rows, name):
        if name not in rows:
            return '%8s %8s %8s %9s' % ('-', '-', '-', '-')
        r = rows[name]
        faults = r.get('minor_faults', '')
        return '%8.1f %8.1f %8.1f %9s' % (float(r['cpu']), float(r['user']), float(r['sys']), faults)

    names = sorted(set(before) | set(after), key=lambda n: -max(cpu(before, n), cpu(after, n)))
    print('%-60s %35s   %35s' % ('test', 'before: cpu user sys faults', 'after: cpu user sys faults'))
    for name in names[:count]:
        print('%-60s %s   %s' % (name[:60], cells(before, name), cells(after, name)))
    for label, rows in (('before', before), ('after', after)):
        total = sum(float(r['cpu']) for r in rows.values())
        print('%s: %d tests, cpu %.1f s (%.1f min), user %.1f s, sys %.1f s' % (
            label, len(rows), total, total / 60, sum(float(r['user']) for r in rows.values()),
            sum(float(r['sys']) for r in rows.values())))
    return 0


def main():
    if sys.argv[1] == '--compare':
        return compare(sys.argv[2], sys.argv[3], int(sys.argv[4]) if len(sys.argv) > 4 else 20)
    if sys.argv[1] == '--plan':
        return plan(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    pattern = re.compile(sys.argv[4]) if len(sys.argv) > 4 else None
    return measure(sys.argv[1], int(sys.argv[2]), sys.argv[3], pattern)


if __name__ == '__main__':
    sys.exit(main())
