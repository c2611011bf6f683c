#!/usr/bin/python3
"""The named rules under which the interactive and media leaves' written
objects may differ from the original's, as qpdf --json=2 reads both
(json_compare.py walks the values; every difference no rule here explains
fails).

Usage: leaf_rules.py ORIGINAL COPY NUMBER...
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from json_compare import MISSING, REAL_REWRITTEN, Real, Rule, is_number, main, text_of  # noqa: E402

# The "Type" each class writes, by the names it accepts ("Filespec" for the
# three names of a file specification).
WRITTEN_TYPE = {'/Filespec': '/Filespec', '/F': '/Filespec', '/FileSpec': '/Filespec'}
TYPES = {'/' + t for t in '''Filespec EmbeddedFile SlideShow Thread Bead Sig SigRef SigFieldLock SV SVCert 3DRef
3DView 3DBG 3DRenderMode 3DLightingScheme ExData Sound Measure FixedPrint Rendition MediaClip MediaPermissions
MediaOffset Timespan MediaPlayParams MediaDuration MediaScreenParams FWParams MediaCriteria MinBitDepth
MinScreenSize MediaPlayers MediaPlayerInfo SoftwareIdentifier'''.split()}

# Keys read as text strings (decoded, written again encoded: PDFDocEncoding
# where every character has a code there, else UTF-16BE).
TEXT_KEYS = {
    '/Filespec': {'UF', 'Desc'},
    '/Sig': {'Name', 'Location', 'Reason', 'ContactInfo'},
    '/Rendition': {'N'},
    '/MediaClip': {'N'},
}

# Keys of a file specification; it carries no other (its "CI" among them).
FILESPEC_KEYS = {'Type', 'FS', 'F', 'UF', 'DOS', 'Mac', 'Unix', 'ID', 'V', 'EF', 'RF', 'Desc'}


def kind(d, side='theirs'):
    """The holding dictionary's class by its "Type", else by "S" for
    renditions and clips; None when neither names one."""
    t = d.owner('Type', side)
    if t is not MISSING:
        return WRITTEN_TYPE.get(t, t)
    s = d.owner('S', side)
    if s in ('/MR', '/SR'):
        return '/Rendition'
    if s in ('/MCD', '/MCS'):
        return '/MediaClip'
    return None


def is_filespec(d):
    return kind(d) == '/Filespec' or kind(d, 'ours') == '/Filespec'


def type_added(d):
    # "Type" written always, first, as the class's name: added where the
    # file had none; a file specification's "F" or "FileSpec" becomes
    # "Filespec".
    if d.key != 'Type' or d.ours not in TYPES:
        return False
    return d.theirs is MISSING or WRITTEN_TYPE.get(d.theirs) == d.ours


def text_reencoded(d):
    k = kind(d) or kind(d, 'ours')
    if d.key not in TEXT_KEYS.get(k, ()):
        return False
    a, b = text_of(d.ours), text_of(d.theirs)
    return a is not None and a == b


def empty_text_left_out(d):
    # A text or byte string is written only when not empty.
    return d.ours is MISSING and text_of(d.theirs) == '' and (kind(d) in TEXT_KEYS or is_filespec(d))


def false_left_out(d):
    # A file specification's "V" false, the default, is not written.
    return is_filespec(d) and d.key == 'V' and d.ours is MISSING and d.theirs is False


def filespec_key_not_carried(d):
    return is_filespec(d) and d.ours is MISSING and d.key is not None and d.key not in FILESPEC_KEYS


def prop_build_dictionary(d):
    # "Prop_Build" goes through the stub factory that takes a direct string
    # or a reference: a direct dictionary gives no member.
    return (kind(d) == '/Sig' and d.key == 'Prop_Build' and d.ours is MISSING and isinstance(d.theirs, dict))


def tf_always_written(d):
    # A media permissions dictionary writes "TF" always: the default
    # TEMPNEVER where the file had none, or had a value outside the four.
    if d.key != 'TF' or kind(d, 'ours') != '/MediaPermissions' or text_of(d.ours) != 'TEMPNEVER':
        return False
    return d.theirs is MISSING or text_of(d.theirs) not in ('TEMPALWAYS', 'TEMPEXTRACT', 'TEMPACCESS')


def rd_negative(d):
    # A negative "RD" value becomes the integer 0.
    return (len(d.path) >= 2 and d.path[-2] == '/RD' and isinstance(d.path[-1], int) and d.ours == 0 and
            not isinstance(d.ours, Real) and is_number(d.theirs) and float(d.theirs) < 0)


def icon_fit_a(d):
    # An icon fit's "A" outside 0 to 1 becomes 0.5 0.5.
    if d.key != 'A' or not isinstance(d.ours, list) or [float(v) for v in d.ours] != [0.5, 0.5]:
        return False
    t = d.theirs
    return (isinstance(t, list) and len(t) == 2 and all(is_number(v) for v in t) and
            any(not 0 <= float(v) <= 1 for v in t))


def trapped_dropped(d):
    # A "Trapped" other than True or False is not written.
    return d.key == 'Trapped' and d.ours is MISSING and d.theirs not in ('/True', '/False')


RULES = [
    Rule('Type written as the class\'s name', type_added),
    Rule('text string re-encoded', text_reencoded),
    Rule('empty string left out', empty_text_left_out),
    Rule('file specification V false: the default, left out', false_left_out),
    Rule('file specification key outside its table (CI and others), not carried', filespec_key_not_carried),
    Rule('Prop_Build as a direct dictionary: no member from the string-and-reference stub', prop_build_dictionary),
    Rule('media permissions TF always written, TEMPNEVER by default', tf_always_written),
    Rule('negative RD value written as 0', rd_negative),
    Rule('icon fit A outside 0 to 1 written as 0.5 0.5', icon_fit_a),
    Rule('Trapped other than True or False dropped', trapped_dropped),
    REAL_REWRITTEN,
]

if __name__ == '__main__':
    main(RULES)
