#!/usr/bin/python3
"""The named rules under which written annotations, actions, destinations
and their direct parts (border style and effect, appearance
characteristics) may differ from the original's, as qpdf --json=2 reads
both (json_compare.py walks the values; every difference no rule here
explains fails).

Usage: annotation_rules.py ORIGINAL COPY NUMBER...
"""

import datetime
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from json_compare import MISSING, REAL_REWRITTEN, Real, Rule, is_number, main, numbers_equal, text_of  # noqa: E402

ACTION_TYPES = {'/' + t for t in '''GoTo GoToR GoToE Launch Thread URI Sound Movie Hide Named SubmitForm ResetForm
ImportData JavaScript SetOCGState Rendition Trans GoTo3DView'''.split()}

MARKUP = {'/' + t for t in '''Text FreeText Line Square Circle Polygon PolyLine Highlight Underline Squiggly
StrikeOut Stamp Caret Ink FileAttachment Sound'''.split()}

# The keys each annotation class reads and writes: the common ones, the
# markup ones, the subtype's own. Any other key of a known subtype is not
# modelled and not written (an unknown subtype keeps everything).
COMMON_KEYS = set('Type Subtype Rect Contents P NM M F AP AS Border BS C StructParent OC'.split())
MARKUP_KEYS = set('T Popup CA RC CreationDate IRT Subj RT IT ExData'.split())
SHAPE = 'IC BE RD'
POLY = 'Vertices LE IC BE IT Measure'
SUBTYPE_KEYS = {
    '/Text': 'Open Name State StateModel',
    '/Link': 'A Dest H PA QuadPoints',
    '/FreeText': 'DA Q DS CL IT BE RD LE',
    '/Line': 'L LE IC LL LLE Cap IT LLO CP Measure CO',
    '/Square': SHAPE, '/Circle': SHAPE,
    '/Polygon': POLY, '/PolyLine': POLY,
    '/Highlight': 'QuadPoints', '/Underline': 'QuadPoints', '/Squiggly': 'QuadPoints', '/StrikeOut': 'QuadPoints',
    '/Stamp': 'Name Rotate',
    '/Caret': 'RD Sy',
    '/Ink': 'InkList',
    '/Popup': 'Parent Open',
    '/FileAttachment': 'FS Name',
    '/Sound': 'Sound Name',
    '/Movie': 'T Movie A',
    '/Screen': 'T MK A AA',
    '/PrinterMark': 'MN',
    '/TrapNet': 'LastModified Version AnnotStates FontFauxing',
    '/Watermark': 'FixedPrint',
    '/3D': '3DD 3DV 3DA 3DI 3DB',
}

# Values equal to a default, which the writer leaves out: by the holding
# dictionary's kind (see kind()), then by key.
BORDER_DEFAULT = [0, 0, 1]
DEFAULTS = {
    'annotation': {'Border': BORDER_DEFAULT, 'F': 0},
    'markup': {'RT': '/R'},
    '/Link': {'H': '/I'},
    '/Text': {'Open': False, 'Name': '/Note'},
    '/Popup': {'Open': False},
    '/Line': {'LE': ['/None', '/None'], 'LL': 0, 'LLE': 0, 'Cap': False, 'CP': '/Inline'},
    '/Polygon': {'LE': ['/None', '/None']},
    '/PolyLine': {'LE': ['/None', '/None']},
    '/FreeText': {'Q': 0, 'LE': '/None'},
    '/Stamp': {'Name': '/Draft', 'Rotate': 0},
    '/FileAttachment': {'Name': '/PushPin'},
    '/Sound': {'Name': '/Speaker'},
    '/Caret': {'Sy': '/None'},
    'border style': {'W': 1, 'S': '/S', 'D': [3]},
    'border effect': {'I': 0},
    'appearance characteristics': {'TP': 0},
    '/URI': {'IsMap': False},
    '/Sound action': {'Volume': 1, 'Synchronous': False, 'Repeat': False, 'Mix': False},
}

# Text-string keys, read as text and written again encoded (PDFDocEncoding
# where every character has a code there, else UTF-16BE).
TEXT_KEYS = {'Contents', 'NM', 'T', 'Subj', 'State', 'StateModel'}

# The "Type" each class writes, always, first.
WRITTEN_TYPE = {'annotation': '/Annot', 'action': '/Action', 'border style': '/Border'}


def kind(d):
    """What holds the differing value, by the original's dictionary (the
    copy's where the original lacks one): 'annotation', 'action',
    'border style', 'border effect', 'appearance characteristics', or None."""
    parent = d.theirs_parent if isinstance(d.theirs_parent, dict) else d.ours_parent
    if not isinstance(parent, dict):
        return None
    holder = d.path[-2] if len(d.path) >= 2 else None
    if holder == '/BS' or (holder is None and parent.get('/Type') == '/Border'):
        return 'border style'
    if holder == '/BE':
        return 'border effect'
    if holder == '/MK':
        return 'appearance characteristics'
    if parent.get('/S') in ACTION_TYPES:
        return 'action'
    if isinstance(parent.get('/Subtype'), str) and ('/Rect' in parent or parent.get('/Type') == '/Annot'):
        return 'annotation'
    return None


def subtype(d):
    parent = d.theirs_parent if isinstance(d.theirs_parent, dict) else d.ours_parent
    return parent.get('/Subtype') if isinstance(parent, dict) else None


def action_type(d):
    parent = d.theirs_parent if isinstance(d.theirs_parent, dict) else d.ours_parent
    return parent.get('/S') if isinstance(parent, dict) else None


def same_value(a, b):
    if is_number(a) and is_number(b):
        return float(a) == float(b)
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same_value(x, y) for x, y in zip(a, b))
    return type(a) is type(b) and a == b


def type_added(d):
    # "Type" written always, as the class's name: added where the file had
    # none.
    k = kind(d)
    return d.key == 'Type' and d.theirs is MISSING and k in WRITTEN_TYPE and d.ours == WRITTEN_TYPE[k]


def default_left_out(d):
    if d.ours is not MISSING or d.theirs is MISSING or d.key is None:
        return False
    k = kind(d)
    tables = []
    if k == 'annotation':
        tables = ['annotation', subtype(d)] + (['markup'] if subtype(d) in MARKUP else [])
    elif k == 'action':
        tables = [action_type(d) + (' action' if action_type(d) == '/Sound' else '')]
    elif k is not None:
        tables = [k]
    for table in tables:
        defaults = DEFAULTS.get(table, {})
        if d.key in defaults and same_value(d.theirs, defaults[d.key]):
            return True
    return False


def key_not_modelled(d):
    # A key of a known annotation subtype outside its class's table.
    if d.ours is not MISSING or kind(d) != 'annotation' or d.key is None or len(d.path) != 1:
        return False
    s = subtype(d)
    if s not in SUBTYPE_KEYS:
        return False
    known = COMMON_KEYS | set(SUBTYPE_KEYS[s].split()) | (MARKUP_KEYS if s in MARKUP else set())
    return d.key not in known


def markup_opacity_written(d):
    # "CA" of markup always written: 1 where the file had none.
    return (d.key == 'CA' and d.theirs is MISSING and is_number(d.ours) and float(d.ours) == 1 and
            kind(d) == 'annotation' and subtype(d) in MARKUP)


def rotation_written(d):
    # An appearance characteristics' "R" always written: 0 where absent.
    return (d.key == 'R' and kind(d) == 'appearance characteristics' and d.theirs is MISSING and d.ours == 0 and
            not isinstance(d.ours, Real))


def intent_spelling(d):
    # FreeText's "FreeTextTypewriter" written in the standard spelling.
    return d.key == 'IT' and d.ours == '/FreeTextTypeWriter' and d.theirs == '/FreeTextTypewriter'


def intent_of_subtype_left_out(d):
    # An "IT" that names the annotation's own subtype says nothing more.
    return d.key == 'IT' and d.ours is MISSING and kind(d) == 'annotation' and d.theirs == subtype(d)


def rect_ordered(d):
    # "Rect" written lower left first.
    if d.key != 'Rect' or not isinstance(d.ours, list) or not isinstance(d.theirs, list) or len(d.theirs) != 4:
        return False
    if not all(is_number(v) for v in d.ours + d.theirs) or len(d.ours) != 4:
        return False
    t = [float(v) for v in d.theirs]
    expected = [min(t[0], t[2]), min(t[1], t[3]), max(t[0], t[2]), max(t[1], t[3])]
    return t != expected and all(abs(float(a) - b) <= 0.5e-10 + 1e-15 * abs(b)
                                 for a, b in zip(d.ours, expected))


_DATE = re.compile(r"D:(\d{4})(\d\d)?(\d\d)?(\d\d)?(\d\d)?(\d\d)?(?:([Zz+-])(\d\d)?'?(\d\d)?'?)?$")


def instant(text):
    """A date string's instant, an absent offset read as UTC (the date
    class's reading), or None."""
    m = _DATE.match(text or '')
    if not m:
        return None
    year, month, day, hour, minute, second = (int(g) if g else d for g, d in
                                              zip(m.groups()[:6], (0, 1, 1, 0, 0, 0)))
    sign, oh, om = m.group(7), int(m.group(8) or 0), int(m.group(9) or 0)
    offset = datetime.timedelta(hours=oh, minutes=om) * (-1 if sign == '-' else 1)
    if sign in (None, 'Z', 'z'):
        offset = datetime.timedelta(0)
    try:
        return datetime.datetime(year, month, day, hour, minute, second) - offset
    except ValueError:
        return None


def date_rewritten(d):
    # Dates written in their full form: every field, the offset as Z or
    # +HH'mm' (an absent offset read as UTC, so written as Z).
    if d.key not in ('M', 'CreationDate'):
        return False
    a, b = text_of(d.ours), text_of(d.theirs)
    return a is not None and b is not None and instant(a) is not None and instant(a) == instant(b)


def text_reencoded(d):
    if d.key not in TEXT_KEYS or kind(d) != 'annotation':
        return False
    a, b = text_of(d.ours), text_of(d.theirs)
    return a is not None and a == b


def destination_operands(d):
    # An explicit destination written with the operands of its kind: "XYZ"
    # with three, absent ones and a zoom of 0 as null; "FitH", "FitV" and
    # their "B" forms with one, null when absent; "FitR" nulls as 0.
    ours, theirs = d.ours, d.theirs
    if not (isinstance(ours, list) and isinstance(theirs, list) and len(ours) >= 2 and len(theirs) >= 2):
        return False
    if ours[:2] != theirs[:2] or not isinstance(ours[1], str):
        return False
    fit, a, b = ours[1], ours[2:], theirs[2:]

    def same(x, y, null_as=None):
        if y is None and null_as is not None:
            y = null_as
        if x is None or y is None:
            return x is None and y is None
        return is_number(x) and is_number(y) and numbers_equal(x, y)

    if fit == '/XYZ':
        if len(a) != 3 or len(b) > 3:
            return False
        b = b + [None] * (3 - len(b))
        zoom = None if is_number(b[2]) and float(b[2]) == 0 else b[2]
        return same(a[0], b[0]) and same(a[1], b[1]) and same(a[2], zoom)
    if fit in ('/FitH', '/FitV', '/FitBH', '/FitBV'):
        return len(a) == 1 and len(b) <= 1 and same(a[0], b[0] if b else None)
    if fit == '/FitR':
        return len(a) == 4 and len(b) == 4 and all(same(x, y, 0) for x, y in zip(a, b))
    return False


RULES = [
    Rule('Type written as the class\'s name', type_added),
    Rule('default left out', default_left_out),
    Rule('key the subtype does not model, not carried', key_not_modelled),
    Rule('CA of markup always written', markup_opacity_written),
    Rule('MK R always written', rotation_written),
    Rule('FreeTextTypewriter written FreeTextTypeWriter', intent_spelling),
    Rule('IT naming its own subtype left out', intent_of_subtype_left_out),
    Rule('Rect written lower left first', rect_ordered),
    Rule('date written in full, no offset as Z', date_rewritten),
    Rule('text string re-encoded', text_reencoded),
    Rule('destination operands of its kind (XYZ nulls, zoom 0 as null, FitR nulls as 0)', destination_operands),
    REAL_REWRITTEN,
]

if __name__ == '__main__':
    main(RULES)
