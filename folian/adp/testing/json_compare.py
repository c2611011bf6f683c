#!/usr/bin/python3
"""Objects a rewritten copy holds against the original's, value by value, as
qpdf --json=2 reads both, each difference explained by a named rule.

A family of typed classes writes its objects back into a copy of the file
(an appended update); this compares what qpdf reads there with what it reads
in the original. Equal values pass; a difference passes only when a rule of
the family's table explains it, and the rule's name is reported with it;
any other difference fails. Dictionaries are compared key by key and arrays
of one length element by element, down to the scalars; a rule may explain
a whole dictionary or array before its parts are compared, and a value
whose kind or length changed is judged whole. Stream data is compared decoded (qpdf's
generalized level); a stream's "Length", "Filter" and "DecodeParms" are left
to that comparison. An object that changed without being listed fails too.

The interface, for a family's rule module:

  Rule(name, applies)       applies(d: Difference) -> bool
  Difference                one differing value: path, key, ours, theirs,
                            the dictionaries holding them (ours_parent,
                            theirs_parent), the objects' tops, resolve()
  MISSING                   the side of a key that is absent
  text_of(value)            a string value's text under the text-string
                            rules (UTF-16BE or UTF-8 with their marks,
                            else PDFDocEncoding), None for no string
  numbers_equal(a, b)       two numbers equal once written with ten decimals
  REAL_REWRITTEN            the rule of reals written with ten decimals
  judge_cases(test, rules, cases)  a rule module's table test
  main(rules)               the command line below, with the family's table

Command line (each family's module calls main with its table):

  MODULE ORIGINAL COPY NUMBER...

Prints one line per listed object, "NUMBER<TAB>equal",
"NUMBER<TAB>ok<TAB>RULE|RULE..." or "NUMBER<TAB>diff<TAB>PATH<TAB>OURS<TAB>THEIRS",
and "NUMBER<TAB>unlisted" for an object that changed without being listed.
Exits 2 when qpdf cannot read either file or a listed object is missing
from the copy, so that a caller cannot mistake a failed run for a pass.
"""

import json
import math
import subprocess
import sys


class _Missing:
    def __repr__(self):
        return 'MISSING'


MISSING = _Missing()


class Real(str):
    """A real number as qpdf prints it: its text, compared by value."""

    @property
    def value(self):
        return float(self)


def _load(text):
    return json.loads(text, parse_float=Real)


def _qpdf(args, path):
    out = subprocess.run(['qpdf', '--json=2', '--json-key=qpdf'] + args + [path], capture_output=True, check=False)
    # 3: read with warnings, which qpdf --check judges separately.
    if out.returncode not in (0, 3):
        sys.stderr.write('qpdf --json failed on %s: %s\n' % (path, out.stderr.decode('utf-8', 'replace')))
        sys.exit(2)
    return _load(out.stdout)['qpdf'][1]


def _generations(objects):
    """{number: generation} of the keys of qpdf_objects."""
    found = {}
    for key in objects:
        number, generation = key.split(':')[1].split()[:2]
        found[int(number)] = int(generation)
    return found


def qpdf_objects(path, numbers=None, generations=None):
    """{'obj:N G R': value} of a file; with numbers, only those objects (of
    the generation `generations` gives, else 0) and their stream data
    inline."""
    args = []
    if numbers is not None:
        generations = generations or {}
        args = ['--json-stream-data=inline'] + ['--json-object=%d,%d' % (n, generations.get(n, 0)) for n in numbers]
    return {k: v for k, v in _qpdf(args, path).items() if k.startswith('obj:')}


def is_number(value):
    return (isinstance(value, int) and not isinstance(value, bool)) or isinstance(value, Real)


def number_value(value):
    return float(value) if isinstance(value, Real) else value


def numbers_equal(a, b):
    if not (is_number(a) and is_number(b)):
        return False
    x, y = number_value(a), number_value(b)
    return math.isfinite(x) and math.isfinite(y) and abs(x - y) <= 0.5e-10 + 1e-15 * abs(y)


_PDFDOC = {
    0x18: '\u02d8', 0x19: '\u02c7', 0x1a: '\u02c6', 0x1b: '\u02d9', 0x1c: '\u02dd', 0x1d: '\u02db', 0x1e: '\u02da',
    0x1f: '\u02dc', 0x80: '\u2022', 0x81: '\u2020', 0x82: '\u2021', 0x83: '\u2026', 0x84: '\u2014', 0x85: '\u2013',
    0x86: '\u0192', 0x87: '\u2044', 0x88: '\u2039', 0x89: '\u203a', 0x8a: '\u2212', 0x8b: '\u2030', 0x8c: '\u201e',
    0x8d: '\u201c', 0x8e: '\u201d', 0x8f: '\u2018', 0x90: '\u2019', 0x91: '\u201a', 0x92: '\u2122', 0x93: '\ufb01',
    0x94: '\ufb02', 0x95: '\u0141', 0x96: '\u0152', 0x97: '\u0160', 0x98: '\u0178', 0x99: '\u017d', 0x9a: '\u0131',
    0x9b: '\u0142', 0x9c: '\u0153', 0x9d: '\u0161', 0x9e: '\u017e', 0xa0: '\u20ac',
}


def text_of(value):
    """The text of a string value, or None when the value is no string or
    its bytes are no text string."""
    if not isinstance(value, str) or isinstance(value, Real):
        return None
    if value.startswith('u:'):
        return value[2:]
    if not value.startswith('b:'):
        return None
    data = bytes.fromhex(value[2:])
    try:
        if data[:2] == b'\xfe\xff':
            return data[2:].decode('utf-16-be')
        if data[:3] == b'\xef\xbb\xbf':
            return data[3:].decode('utf-8')
    except UnicodeDecodeError:
        return None
    return ''.join(_PDFDOC.get(b, chr(b)) for b in data)


def is_reference(value):
    if not isinstance(value, str) or isinstance(value, Real):
        return False
    parts = value.split()
    return len(parts) == 3 and parts[2] == 'R' and parts[0].isdigit() and parts[1].isdigit()


class Difference:
    """One value on which the copy and the original differ."""

    def __init__(self, number, path, ours, theirs, ours_parent, theirs_parent, ours_top, theirs_top, originals):
        self.number = number
        # Keys (with their slash) and array indexes from the object's top.
        self.path = path
        self.ours, self.theirs = ours, theirs
        # The dictionaries holding the value, or None (an array element, the top).
        self.ours_parent, self.theirs_parent = ours_parent, theirs_parent
        self.ours_top, self.theirs_top = ours_top, theirs_top
        self._originals = originals

    @property
    def key(self):
        """The last key without its slash; None for an array element or the top."""
        last = self.path[-1] if self.path else None
        return last[1:] if isinstance(last, str) else None

    def owner(self, key, side='theirs'):
        """A key's value in the dictionary holding this one (MISSING when absent)."""
        parent = self.theirs_parent if side == 'theirs' else self.ours_parent
        if not isinstance(parent, dict):
            return MISSING
        return parent.get('/' + key, MISSING)

    def resolve(self, reference):
        """The original's value of an indirect object, or MISSING."""
        entry = self._originals.get('obj:' + reference)
        if not isinstance(entry, dict):
            return MISSING
        if 'stream' in entry:
            return entry['stream'].get('dict', MISSING)
        return entry.get('value', MISSING)

    def describe(self):
        path = ''.join('/' + p[1:] if isinstance(p, str) else '[%d]' % p for p in self.path) or '(top)'
        return '%s\t%s\t%s' % (path, _show(self.ours), _show(self.theirs))


def _show(value):
    if value is MISSING:
        return '(absent)'
    return json.dumps(value, ensure_ascii=False)[:200]


class Rule:
    def __init__(self, name, applies):
        self.name = name
        self.applies = applies


def _real_rewritten(d):
    return numbers_equal(d.ours, d.theirs) and (isinstance(d.ours, Real) or isinstance(d.theirs, Real))


# The rule every family shares: reals are written with at most ten decimals.
REAL_REWRITTEN = Rule('real written with ten decimals', _real_rewritten)


def judge_cases(test, rules, cases):
    """A rule module's table test: each case (name, written, original,
    rules expected, fails) compared as one object under `rules`."""
    comparison = Comparison(rules, {})
    for name, ours, theirs, expected, fails in cases:
        with test.subTest(name):
            used, failures = comparison.object(1, ours, theirs)
            test.assertEqual(bool(failures), fails, [d.describe() for d in failures])
            if not fails:
                test.assertEqual(sorted(set(used)), sorted(expected))


def _same(a, b):
    if isinstance(a, Real) and isinstance(b, Real):
        return float(a) == float(b) and str(a) == str(b)
    if isinstance(a, Real) or isinstance(b, Real):
        return False
    if isinstance(a, bool) != isinstance(b, bool):
        return False
    return type(a) is type(b) and a == b


_STREAM_KEYS = ('/Length', '/Filter', '/DecodeParms')


def _body(entry):
    """An object's value; a stream as its dictionary without the keys the
    data comparison covers, with its decoded data under "data"."""
    if 'stream' in entry:
        stream = entry['stream']
        d = {k: v for k, v in stream.get('dict', {}).items() if k not in _STREAM_KEYS}
        return d, stream.get('data', MISSING)
    return entry.get('value', MISSING), None


class Comparison:
    def __init__(self, rules, originals):
        self.rules = rules
        self.originals = originals

    def walk(self, number, path, ours, theirs, ours_parent, theirs_parent, tops, used, failures):
        if _same(ours, theirs):
            return
        d = Difference(number, path, ours, theirs, ours_parent, theirs_parent, tops[0], tops[1], self.originals)
        for rule in self.rules:
            if rule.applies(d):
                used.append(rule.name)
                return
        if isinstance(ours, dict) and isinstance(theirs, dict):
            for key in sorted(set(ours) | set(theirs)):
                self.walk(number, path + (key,), ours.get(key, MISSING), theirs.get(key, MISSING), ours, theirs,
                          tops, used, failures)
            return
        if isinstance(ours, list) and isinstance(theirs, list) and len(ours) == len(theirs):
            for i, (a, b) in enumerate(zip(ours, theirs)):
                self.walk(number, path + (i,), a, b, None, None, tops, used, failures)
            return
        failures.append(d)

    def object(self, number, ours_entry, theirs_entry):
        """(rule names used, failed differences) of one object."""
        used, failures = [], []
        ours, ours_data = _body(ours_entry)
        theirs, theirs_data = _body(theirs_entry)
        self.walk(number, (), ours, theirs, None, None, (ours, theirs), used, failures)
        if ours_data != theirs_data:
            failures.append(Difference(number, ('/(data)',), ours_data, theirs_data, None, None, ours, theirs,
                                       self.originals))
        return used, failures


def compare(original, copy, numbers, rules):
    """Lines of the report (see the module's text)."""
    whole_before, whole_after = qpdf_objects(original), qpdf_objects(copy)
    before = qpdf_objects(original, numbers, _generations(whole_before))
    after = qpdf_objects(copy, numbers, _generations(whole_after))
    comparison = Comparison(rules, whole_before)
    lines, listed = [], set()
    for number in numbers:
        key = next((k for k in after if k.split(':')[1].split()[0] == str(number)), None)
        if key is None:
            sys.stderr.write('object %d is not in the copy\n' % number)
            sys.exit(2)
        listed.add(key)
        used, failures = comparison.object(number, after[key], before.get(key, {'value': MISSING}))
        if failures:
            lines.extend('%d\tdiff\t%s' % (number, d.describe()) for d in failures)
        elif used:
            lines.append('%d\tok\t%s' % (number, '|'.join(sorted(set(used)))))
        else:
            lines.append('%d\tequal' % number)
    for key, value in whole_after.items():
        if key not in listed and whole_before.get(key) != value:
            lines.append('%s\tunlisted' % key.split(':')[1].split()[0])
    return lines


def main(rules):
    if len(sys.argv) < 4:
        sys.exit('usage: %s ORIGINAL COPY NUMBER...' % sys.argv[0])
    for line in compare(sys.argv[1], sys.argv[2], [int(n) for n in sys.argv[3:]], rules):
        print(line)
