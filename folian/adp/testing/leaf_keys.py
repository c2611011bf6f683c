#!/usr/bin/python3
"""The keys qpdf reads in the objects a spliced copy rewrote.

Reads qpdf --json=2 --json-key=qpdf of the original and of the copy and
prints, for each object whose JSON differs, "NUMBER<TAB>keys<TAB>keys":
the copy's keys and the original's (of a stream, its dictionary's, Length
and the filter keys aside), each sorted, as qpdf writes them.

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


def keys(value):
    stream = 'stream' in value
    entries = value.get('stream', {}).get('dict') if stream else value.get('value')
    if not isinstance(entries, dict):
        return ''
    left = ('/Length', '/Filter', '/DecodeParms') if stream else ()
    return ' '.join(sorted(name[1:] for name in entries if name not in left))


def main():
    before, after = objects(sys.argv[1]), objects(sys.argv[2])
    for key, value in after.items():
        if not key.startswith('obj:') or before.get(key) == value:
            continue
        print('%s\t%s\t%s' % (key.split(':')[1].split()[0], keys(value), keys(before.get(key, {}))))


if __name__ == '__main__':
    main()
