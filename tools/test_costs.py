#!/usr/bin/python3
"""The CPU time of each test of a build folder, children included: the
suite's cost on a shared machine, where wall times say little.

    tools/test_costs.py BUILD_DIR JOBS OUT.tsv [NAME_REGEX]

Runs the tests CTest lists (`ctest --show-only=json-v1`; those whose names
match NAME_REGEX, with the setup and cleanup steps of the fixtures they
require) on at most JOBS processors at a time, as `ctest -j JOBS` would:
fixtures and DEPENDS first, PROCESSORS and RUN_SERIAL kept, ENVIRONMENT and
WORKING_DIRECTORY set, SKIP_REGULAR_EXPRESSION read. Each test's rusage comes
from wait4 (the test and every child it waited for). OUT.tsv gets one row a
test: name, result, user, sys, cpu (seconds), wall, peak KiB, minor faults,
PROCESSORS; each test's output goes to OUT.tsv.logs/. Exits 1 when a test
fails.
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


def main():
    build, jobs, out_path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    pattern = re.compile(sys.argv[4]) if len(sys.argv) > 4 else None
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

    logs = out_path + '.logs'
    os.makedirs(logs, exist_ok=True)
    done, running, pending = set(), {}, list(order)
    free, serial, failed = jobs, False, 0
    with open(out_path, 'w', encoding='utf-8') as out:
        out.write('name\tresult\tuser\tsys\tcpu\twall\tpeak_kib\tminor_faults\tprocessors\n')
        while pending or running:
            for name in list(pending):
                test, props = info[name]
                procs = min(int(props.get('PROCESSORS', 1)), jobs)
                if not before[name] <= done or serial or procs > free or (props.get('RUN_SERIAL') and running):
                    continue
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
                pending.remove(name)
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


if __name__ == '__main__':
    sys.exit(main())
