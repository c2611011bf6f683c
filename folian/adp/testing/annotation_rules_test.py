#!/usr/bin/python3
"""The annotation write-back rules on a table of qpdf JSON objects: each
row is (name, written, original, rules expected, fails); every rule has a
row where it applies and a near miss that fails."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from annotation_rules import RULES, instant  # noqa: E402
from json_compare import Real, judge_cases  # noqa: E402


def value(v):
    return {'value': v}


R = [0, 0, 10, 10]


def link(**entries):
    d = {'/Type': '/Annot', '/Subtype': '/Link', '/Rect': R}
    d.update({'/' + k: v for k, v in entries.items()})
    return value(d)


def annot(subtype, **entries):
    d = {'/Type': '/Annot', '/Subtype': subtype, '/Rect': R}
    d.update({'/' + k: v for k, v in entries.items()})
    return value(d)


def bare(subtype, **entries):
    v = annot(subtype, **entries)
    del v['value']['/Type']
    return v


def action(s, **entries):
    d = {'/Type': '/Action', '/S': s}
    d.update({'/' + k: v for k, v in entries.items()})
    return value(d)


TYPE = "Type written as the class's name"
DEFAULT = 'default left out'
MODEL = 'key the subtype does not model, not carried'
DEST = 'destination operands of its kind (XYZ nulls, zoom 0 as null, FitR nulls as 0)'
CASES = [
    ('equal', link(), link(), [], False),
    ('annotation Type added', link(), bare('/Link'), [TYPE], False),
    ('annotation Type changed', link(), value({'/Type': '/Foo', '/Subtype': '/Link', '/Rect': R}), [], True),
    ('action Type added', action('/URI', URI='u:x'), value({'/S': '/URI', '/URI': 'u:x'}), [TYPE], False),
    ('action written as an annotation', value({'/Type': '/Annot', '/S': '/URI'}), value({'/S': '/URI'}), [], True),
    ('border style Type added', link(BS={'/Type': '/Border', '/W': 2}), link(BS={'/W': 2}), [TYPE], False),
    ('border style W lost', link(BS={'/Type': '/Border'}), link(BS={'/Type': '/Border', '/W': 2}), [], True),
    ('H I left out', link(), link(H='/I'), [DEFAULT], False),
    ('H P lost', link(), link(H='/P'), [], True),
    ('Border 0 0 1 left out', link(), link(Border=[0, 0, Real('1.0')]), [DEFAULT], False),
    ('Border 0 0 0 lost', link(), link(Border=[0, 0, 0]), [], True),
    ('Text Open false left out', annot('/Text', CA=1), annot('/Text', CA=1, Open=False), [DEFAULT], False),
    ('Text Open true lost', annot('/Text', CA=1), annot('/Text', CA=1, Open=True), [], True),
    ('Stamp default icon left out', annot('/Stamp', CA=1), annot('/Stamp', CA=1, Name='/Draft'), [DEFAULT],
     False),
    ('Stamp icon of Text lost', annot('/Stamp', CA=1), annot('/Stamp', CA=1, Name='/Note'), [], True),
    ('Line defaults left out', annot('/Line', CA=1, L=[0, 0, 1, 1]),
     annot('/Line', CA=1, L=[0, 0, 1, 1], LE=['/None', '/None'], LL=0, Cap=False), [DEFAULT], False),
    ('Line LL 5 lost', annot('/Line', CA=1, L=[0, 0, 1, 1]), annot('/Line', CA=1, L=[0, 0, 1, 1], LL=5), [], True),
    ('URI IsMap false left out', action('/URI', URI='u:x'), action('/URI', URI='u:x', IsMap=False), [DEFAULT],
     False),
    ('URI IsMap true lost', action('/URI', URI='u:x'), action('/URI', URI='u:x', IsMap=True), [], True),
    ('Sound volume 1 left out', action('/Sound', Sound='5 0 R'), action('/Sound', Sound='5 0 R', Volume=1),
     [DEFAULT], False),
    ('Sound volume 0.5 lost', action('/Sound', Sound='5 0 R'),
     action('/Sound', Sound='5 0 R', Volume=Real('0.5')), [], True),
    ('a key of another subtype is not modelled', link(), link(Open=True), [MODEL], False),
    ('FreeText Rotate not modelled', annot('/FreeText', CA=1), annot('/FreeText', CA=1, Rotate=90), [MODEL],
     False),
    ('Link Contents is modelled', link(), link(Contents='u:x'), [], True),
    ('an unknown subtype keeps everything', annot('/Redact'), annot('/Redact', X=1), [], True),
    ('markup CA added', annot('/Square', CA=1), annot('/Square'), ['CA of markup always written'], False),
    ('markup CA changed', annot('/Square', CA=1), annot('/Square', CA=Real('0.5')), [], True),
    ('CA added to a link', link(CA=1), link(), [], True),
    ('MK R added', value({'/MK': {'/R': 0}}), value({'/MK': {}}), ['MK R always written'], False),
    ('MK R 90 added', value({'/MK': {'/R': 90}}), value({'/MK': {}}), [], True),
    ('MK background lost', value({'/MK': {'/R': 0}}), value({'/MK': {'/R': 0, '/BG': [1]}}), [], True),
    ('FreeText intent spelled', annot('/FreeText', CA=1, IT='/FreeTextTypeWriter'),
     annot('/FreeText', CA=1, IT='/FreeTextTypewriter'), ['FreeTextTypewriter written FreeTextTypeWriter'], False),
    ('FreeText intent changed', annot('/FreeText', CA=1, IT='/FreeTextCallout'),
     annot('/FreeText', CA=1, IT='/FreeTextTypewriter'), [], True),
    ('IT of its own subtype left out', annot('/Polygon', CA=1), annot('/Polygon', CA=1, IT='/Polygon'),
     ['IT naming its own subtype left out'], False),
    ('IT of another subtype lost', annot('/Polygon', CA=1), annot('/Polygon', CA=1, IT='/PolygonCloud'), [], True),
    ('Rect ordered', link(Rect=[50, 20, 100, 200]), link(Rect=[100, 200, 50, 20]),
     ['Rect written lower left first'], False),
    ('Rect moved', link(Rect=[50, 20, 100, 201]), link(Rect=[100, 200, 50, 20]), [], True),
    ('date given Z', annot('/Text', CA=1, M='u:D:20250707084641Z'), annot('/Text', CA=1, M='u:D:20250707084641'),
     ['date written in full, no offset as Z'], False),
    ('date Z00 as Z', annot('/Text', CA=1, CreationDate='u:D:20130527134725Z'),
     annot('/Text', CA=1, CreationDate="u:D:20130527134725Z00'00"), ['date written in full, no offset as Z'],
     False),
    ('date offset kept', annot('/Text', CA=1, M="u:D:20130527144725+01'00'"),
     annot('/Text', CA=1, M="u:D:20130527144725+01'00"), ['date written in full, no offset as Z'], False),
    ('date moved by its offset', annot('/Text', CA=1, M='u:D:20130527144725Z'),
     annot('/Text', CA=1, M="u:D:20130527144725+01'00"), [], True),
    ('Contents re-encoded', link(Contents='b:feff00e9'), link(Contents='u:\u00e9'), ['text string re-encoded'],
     False),
    ('Contents changed', link(Contents='u:a'), link(Contents='u:b'), [], True),
    ('XYZ padded with nulls', link(Dest=['3 0 R', '/XYZ', None, None, None]), link(Dest=['3 0 R', '/XYZ']),
     [DEST], False),
    ('XYZ zoom 0 as null', link(Dest=['3 0 R', '/XYZ', 1, 2, None]), link(Dest=['3 0 R', '/XYZ', 1, 2, 0]),
     [DEST], False),
    ('XYZ left moved', link(Dest=['3 0 R', '/XYZ', 1, 2, None]), link(Dest=['3 0 R', '/XYZ', 0, 2, 0]), [], True),
    ('FitR nulls as 0', action('/GoTo', D=['3 0 R', '/FitR', 0, 0, 5, 5]),
     action('/GoTo', D=['3 0 R', '/FitR', None, 0, 5, 5]), [DEST], False),
    ('FitH top given', link(Dest=['3 0 R', '/FitH', None]), link(Dest=['3 0 R', '/FitH']), [DEST], False),
    ('destination page changed', link(Dest=['4 0 R', '/Fit']), link(Dest=['3 0 R', '/Fit']), [], True),
    ('real with ten decimals', link(Rect=[0, 0, Real('0.3333333333'), 10]),
     link(Rect=[0, 0, Real('0.333333333333'), 10]), ['real written with ten decimals'], False),
    ('real changed', link(Rect=[0, 0, Real('0.4'), 10]), link(Rect=[0, 0, Real('0.3'), 10]), [], True),
]


class Rules(unittest.TestCase):
    def test_table(self):
        judge_cases(self, RULES, CASES)

    def test_every_rule_applies_somewhere(self):
        applied = {r for _, _, _, rules, fails in CASES if not fails for r in rules}
        self.assertEqual(applied, {rule.name for rule in RULES})

    def test_dates(self):
        self.assertEqual(instant('D:2013'), instant("D:20130101000000Z"))
        self.assertEqual(instant("D:20130527144725+01'00'"), instant('D:20130527134725Z'))
        self.assertEqual(instant("D:20130527124725-01'00'"), instant('D:20130527134725Z'))
        self.assertIsNone(instant('D:2013x'))
        self.assertIsNone(instant('D:20131340'))


if __name__ == '__main__':
    unittest.main()
