#!/usr/bin/python3
"""The write-back comparison and the leaves' rules on a table of qpdf JSON
objects: each row is (written, original, rules expected, fails)."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from json_compare import Real, _load, judge_cases, text_of  # noqa: E402
from leaf_rules import RULES  # noqa: E402


def value(v):
    return {'value': v}


def stream(d, data):
    return {'stream': {'dict': d, 'data': data}}


FS = '/Filespec'
CASES = [
    ('equal', value({'/Type': FS, '/F': 'u:a.txt'}), value({'/Type': FS, '/F': 'u:a.txt'}), [], False),
    ('Type added', value({'/Type': FS, '/F': 'u:a'}), value({'/F': 'u:a'}), ["Type written as the class's name"],
     False),
    ('Type F written as Filespec', value({'/Type': FS}), value({'/Type': '/F'}), ["Type written as the class's name"],
     False),
    ('Type changed to another class', value({'/Type': '/Sig'}), value({'/Type': '/Thread'}), [], True),
    ('nested Type added', value({'/S': '/MCD', '/P': {'/Type': '/MediaPermissions', '/TF': 'u:TEMPACCESS'}}),
     value({'/S': '/MCD', '/P': {'/TF': 'u:TEMPACCESS'}}), ["Type written as the class's name"], False),
    ('byte string changed', value({'/Type': FS, '/F': 'u:b'}), value({'/Type': FS, '/F': 'u:a'}), [], True),
    ('UF re-encoded', value({'/Type': FS, '/UF': 'b:e9'}), value({'/Type': FS, '/UF': 'u:\u00e9'}),
     ['text string re-encoded'], False),
    ('F is no text: bytes must stay', value({'/Type': FS, '/F': 'b:e9'}), value({'/Type': FS, '/F': 'u:\u00e9'}),
     [], True),
    ('UF with another text', value({'/Type': FS, '/UF': 'u:x'}), value({'/Type': FS, '/UF': 'u:y'}), [], True),
    ('empty Desc left out', value({'/Type': FS}), value({'/Type': FS, '/Desc': 'u:'}), ['empty string left out'],
     False),
    ('non-empty Desc lost', value({'/Type': FS}), value({'/Type': FS, '/Desc': 'u:d'}), [], True),
    ('V false left out', value({'/Type': FS}), value({'/Type': FS, '/V': False}),
     ['file specification V false: the default, left out'], False),
    ('V true lost', value({'/Type': FS}), value({'/Type': FS, '/V': True}), [], True),
    ('CI not carried', value({'/Type': FS}), value({'/Type': FS, '/CI': '12 0 R'}),
     ['file specification key outside its table (CI and others), not carried'], False),
    ('a signature key lost', value({'/Type': '/Sig'}), value({'/Type': '/Sig', '/Reason': 'u:r'}), [], True),
    ('Prop_Build dictionary', value({'/Type': '/Sig'}), value({'/Type': '/Sig', '/Prop_Build': {'/App': {}}}),
     ['Prop_Build as a direct dictionary: no member from the string-and-reference stub'], False),
    ('Prop_Build reference lost', value({'/Type': '/Sig'}), value({'/Type': '/Sig', '/Prop_Build': '4 0 R'}), [],
     True),
    ('TF written by default', value({'/Type': '/MediaPermissions', '/TF': 'u:TEMPNEVER'}),
     value({'/Type': '/MediaPermissions'}), ['media permissions TF always written, TEMPNEVER by default'], False),
    ('TF of a known value changed', value({'/Type': '/MediaPermissions', '/TF': 'u:TEMPNEVER'}),
     value({'/Type': '/MediaPermissions', '/TF': 'u:TEMPACCESS'}), [], True),
    ('negative RD', value({'/RD': [0, Real('2.5'), 3, 0]}), value({'/RD': [-1, Real('2.5'), 3, Real('-0.5')]}),
     ['negative RD value written as 0'], False),
    ('positive RD changed', value({'/RD': [0, 1, 1, 1]}), value({'/RD': [1, 1, 1, 1]}), [], True),
    ('icon fit A out of range', value({'/A': [Real('0.5'), Real('0.5')]}), value({'/A': [2, Real('0.1')]}),
     ['icon fit A outside 0 to 1 written as 0.5 0.5'], False),
    ('icon fit A in range changed', value({'/A': [Real('0.5'), Real('0.5')]}), value({'/A': [1, 0]}), [], True),
    ('Trapped Unknown dropped', value({}), value({'/Trapped': '/Unknown'}),
     ['Trapped other than True or False dropped'], False),
    ('Trapped True lost', value({}), value({'/Trapped': '/True'}), [], True),
    ('real with ten decimals', value({'/D': Real('0.3333333333')}), value({'/D': Real('0.333333333333')}),
     ['real written with ten decimals'], False),
    ('real changed', value({'/D': Real('0.4')}), value({'/D': Real('0.3')}), [], True),
    ('array shortened', value({'/ID': ['u:a']}), value({'/ID': ['u:a', 'u:b']}), [], True),
    ('stream data changed', stream({'/Type': '/EmbeddedFile'}, 'YQ=='), stream({'/Type': '/EmbeddedFile'}, 'Yg=='),
     [], True),
    ('stream filter left to the data', stream({'/Type': '/EmbeddedFile', '/Length': 1}, 'YQ=='),
     stream({'/Type': '/EmbeddedFile', '/Length': 9, '/Filter': '/FlateDecode'}, 'YQ=='), [], False),
    ('a stream written as a dictionary', value({'/Type': '/EmbeddedFile'}), stream({'/Type': '/EmbeddedFile'}, ''),
     [], True),
]


class Rules(unittest.TestCase):
    def test_table(self):
        judge_cases(self, RULES, CASES)

    def test_texts(self):
        self.assertEqual(text_of('b:feff00e9'), '\u00e9')
        self.assertEqual(text_of('b:efbbbf61'), 'a')
        self.assertEqual(text_of('b:8084'), '\u2022\u2014')
        self.assertIsNone(text_of('b:feff00'))
        self.assertIsNone(text_of('/Name'))

    def test_reals_keep_their_text(self):
        loaded = _load('{"a": 1.50, "b": 1}')
        self.assertIsInstance(loaded['a'], Real)
        self.assertEqual(str(loaded['a']), '1.50')
        self.assertNotIsInstance(loaded['b'], Real)


if __name__ == '__main__':
    unittest.main()
