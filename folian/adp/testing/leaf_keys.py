#!/usr/bin/python3
"""The keys qpdf reads in the objects a spliced copy rewrote.

Reads qpdf --json=2 --json-key=qpdf of the original and of the copy and
prints, for each object whose JSON differs, "NUMBER<TAB>keys": the copy's
keys (of a stream, its dictionary's, Length aside), sorted, as qpdf writes
them.

Usage: leaf_keys.py ORIGINAL COPY
"""

import json
import subprocess
import sys


def objects(path):
    out = subprocess.run(['qpdf', '--json=2', '--json-key=qpdf', path], capture_output=True, check=False)
    if out.returncode not in (0, 3):
        sys.exit('qpdf --json failed on %s: %s' % (path, out.stderr.decode('utf-8', 'replace')))
    return json.loads(out.stdout)['qpdf'][1]


def main():
    before, after = objects(sys.argv[1]), objects(sys.argv[2])
    for key, value in after.items():
        if not key.startswith('obj:') or before.get(key) == value:
            continue
        entries = value['value'] if 'value' in value else value['stream']['dict']
        if not isinstance(entries, dict):
            continue
        names = sorted(name[1:] for name in entries if name != '/Length')
        print('%s\t%s' % (key.split(':')[1].split()[0], ' '.join(names)))


if __name__ == '__main__':
    main()
