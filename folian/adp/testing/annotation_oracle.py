#!/usr/bin/python3
"""Writes the oracle of the annotation census, read with pikepdf.

For every file of the corpus manifest that qpdf checks as ok or with
warnings (an encrypted one with its password), lines of OUT_DIR/annotations.tsv,
each the file (relative to the corpus) and one line as AnnotationWalk.cpp
describes them (annot, widget, action), of OUT_DIR/urls.tsv the file,
page and URL of each line of `pdfinfo -url`, and of OUT_DIR/dests.tsv the
file, name, page and kind of each line of `pdfinfo -dests`, and of
OUT_DIR/attachments.tsv, for the files with file-attachment annotations,
the file and each name of `pdfdetach -list` that the EmbeddedFiles tree
(pikepdf) does not hold.

Usage: annotation_oracle.py CORPUS_DIR OUT_DIR
"""

import decimal
import os
import re
import subprocess
import sys

import pikepdf

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'cos', 'testing'))
from corpus_index import manifest, open_pdf, passwords, run_tool  # noqa: E402

TYPES = ('GoTo GoToR GoToE Launch Thread URI Sound Movie Hide Named SubmitForm ResetForm ImportData JavaScript '
         'SetOCGState Rendition Trans GoTo3DView').split()
KINDS = 'XYZ Fit FitH FitV FitR FitB FitBH FitBV'.split()
TRIGGERS = 'E X D U Fo Bl PO PC PV PI O C K F V WC WS DS WP DP'.split()
FILESPEC_TYPES = ('/Filespec', '/F', '/FileSpec')


class Refused(Exception):
    pass


def number(value):
    return '%.17g' % float(value)


def escaped(data):
    out = ''.join(chr(b) if 0x20 < b < 0x7f and b != 0x25 else '%%%02X' % b for b in data)
    return out or '""'


def is_dict(obj):
    return isinstance(obj, pikepdf.Dictionary)


def objnum(obj):
    try:
        return obj.objgen[0]
    except Exception:  # noqa: BLE001 - a direct value
        return 0


def name_of(obj):
    return str(obj)[1:] if isinstance(obj, pikepdf.Name) else None


def type_ok(obj, name):
    t = obj.get('/Type')
    return t is None or (isinstance(t, pikepdf.Name) and str(t) == name)


def is_number(obj):
    return isinstance(obj, (int, float, pikepdf.Object)) and not isinstance(obj, bool) and _num(obj) is not None


def _num(obj):
    try:
        if isinstance(obj, bool):
            return None
        if isinstance(obj, (int, float, decimal.Decimal)):
            return float(obj)
        if isinstance(obj, pikepdf.Object) and obj._type_code in (pikepdf.ObjectType.integer, pikepdf.ObjectType.real):
            return float(obj)
    except Exception:  # noqa: BLE001
        return None
    return None


def is_page(obj):
    return is_dict(obj) and (name_of(obj.get('/Type')) == 'Page' or ('/Type' not in obj and '/Contents' in obj))


def destination(raw):
    """The array's form, as Destination writes it; Refused when it would raise."""
    if not isinstance(raw, pikepdf.Array) or len(raw) < 2:
        raise Refused()
    first = raw[0]
    if objnum(first) and is_dict(first):
        page = 'r%d' % objnum(first)
    elif objnum(first):
        page = 'r%d' % objnum(first)
    elif is_page(first):
        page = 'direct'
    elif first is None or (isinstance(first, pikepdf.Object) and first._type_code == pikepdf.ObjectType.null):
        page = '0'
    else:
        value = _num(first)
        if value is None or int(value) < 0 or int(value) > 4294967295:
            raise Refused()
        page = str(int(value))
    kind = name_of(raw[1])
    if kind not in KINDS:
        raise Refused()
    n = len(raw)

    def operand(i, if_null):
        v = raw[i]
        if objnum(v):
            raise Refused()
        if v is None or (isinstance(v, pikepdf.Object) and v._type_code == pikepdf.ObjectType.null):
            return if_null
        value = _num(v)
        if value is None:
            raise Refused()
        return value

    nan = None
    ops = []
    if kind in ('Fit', 'FitB'):
        if n != 2:
            raise Refused()
    elif kind in ('FitH', 'FitBH', 'FitV', 'FitBV'):
        value = nan
        if n > 2:
            value = operand(2, nan)
            if n > 3:
                raise Refused()
        ops = [value]
    elif kind == 'XYZ':
        left = operand(2, nan) if n > 2 else nan
        top = operand(3, nan) if n > 3 else nan
        zoom = operand(4, 0.0) if n > 4 else 0.0
        if n > 5:
            raise Refused()
        ops = [left, top, None if zoom == 0 else zoom]
    else:
        if n != 6:
            raise Refused()
        ops = [operand(i, 0.0) for i in (2, 3, 4, 5)]
    return 'array %s %s' % (page, kind) + ''.join(' ' + ('null' if o is None else number(o)) for o in ops)


def dest_form(value):
    if value is None:
        return '-'
    if isinstance(value, pikepdf.Name) and not objnum(value):
        return 'name ' + escaped(str(value)[1:].encode('latin-1', 'replace'))
    if isinstance(value, pikepdf.String) and not objnum(value):
        return 'string ' + escaped(bytes(value))
    if isinstance(value, pikepdf.Array):
        return destination(value)
    if objnum(value) and isinstance(value, (pikepdf.Name, pikepdf.String)):
        return 'ref'
    return '-'


class Walk:
    def __init__(self, pdf):
        self.pdf = pdf
        self.lines = []
        self.seen = set()
        self.attachments = False

    def action_type(self, value):
        if value is None:
            return '-'
        if not is_dict(value) or not type_ok(value, '/Action'):
            return '-'
        try:
            return self.check_action(value)[0]
        except Refused:
            return 'error'

    def check_action(self, a):
        """(type, next, uri, d, f) of an action that builds; Refused else."""
        if not type_ok(a, '/Action'):
            raise Refused()
        s = name_of(a.get('/S'))
        if s not in TYPES:
            raise Refused()
        nexts = []
        nxt = a.get('/Next')
        count = 0
        if is_dict(nxt) and type_ok(nxt, '/Action'):
            nexts.append(nxt)
            count = 1
        elif isinstance(nxt, pikepdf.Array):
            nexts.extend(nxt)
            count = len(nxt)
        d = f = uri = '-'
        if s in ('GoTo', 'GoToR', 'GoToE') and '/D' in a:
            d = dest_form(a.get('/D'))
        if s in ('GoToR', 'SubmitForm', 'ImportData') and '/F' not in a:
            raise Refused()
        if s in ('GoToR', 'Launch', 'Thread', 'SubmitForm', 'ImportData') and '/F' in a:
            spec = a.get('/F')
            if is_dict(spec) and ('/Type' not in spec or str(spec.get('/Type')) in FILESPEC_TYPES):
                f = 'filespec'
            elif isinstance(spec, pikepdf.String):
                f = 'string'
        if s == 'URI':
            value = a.get('/URI')
            uri = escaped(bytes(value)) if isinstance(value, pikepdf.String) else '""'
        if s == 'Named' and '/N' in a and not isinstance(a.get('/N'), pikepdf.Name):
            raise Refused()
        if s == 'SetOCGState':
            state = a.get('/State')
            if not isinstance(state, pikepdf.Array):
                raise Refused()
            i = 0
            while i < len(state):
                if name_of(state[i]) not in ('ON', 'OFF', 'Toggle'):
                    raise Refused()
                j = i + 1
                while j < len(state) and not isinstance(state[j], pikepdf.Name):
                    j += 1
                if j == i + 1:
                    raise Refused()
                i = j
        return s, count, uri, d, f, nexts

    def action(self, value):
        pending = [value]
        while pending:
            a = pending.pop()
            if a is None:
                continue
            n = objnum(a)
            if n:
                if n in self.seen:
                    continue
                self.seen.add(n)
            if not is_dict(a):
                continue
            try:
                s, count, uri, d, f, nexts = self.check_action(a)
            except Refused:
                continue
            self.lines.append('action\t%d\t%s\t%d\t%s\t%s\t%s' % (n, s, count, uri, d, f))
            for item in reversed(nexts):
                pending.append(item)

    def triggers(self, aa):
        if not is_dict(aa):
            return
        for key in TRIGGERS:
            value = aa.get('/' + key)
            if value is not None and (objnum(value) or (is_dict(value) and type_ok(value, '/Action'))):
                self.action(value)

    def run(self):
        root = self.pdf.Root
        opening = root.get('/OpenAction')
        if is_dict(opening) and type_ok(opening, '/Action'):
            self.action(opening)
        self.triggers(root.get('/AA'))
        for number, page in enumerate(self.pdf.pages, start=1):
            obj = page.obj
            self.triggers(obj.get('/AA'))
            annots = obj.get('/Annots')
            if not isinstance(annots, pikepdf.Array):
                continue
            for annot in annots:
                if not is_dict(annot):
                    continue
                subtype = annot.get('/Subtype')
                if subtype is None or name_of(subtype) == 'Widget':
                    self.widget(number, annot)
                elif isinstance(subtype, pikepdf.Name):
                    self.annotation(number, annot, name_of(subtype))

    def widget(self, page, w):
        normal = '-'
        ap = w.get('/AP')
        if is_dict(ap):
            n = ap.get('/N')
            chosen = None
            if isinstance(n, pikepdf.Stream):
                if type_ok(n, '/XObject') or name_of(n.get('/Type')) == 'Xobject':
                    if name_of(n.get('/Subtype')) in (None, 'Form'):
                        chosen = n
            elif is_dict(n):
                state = name_of(w.get('/AS'))
                if state is not None and '/' + state in n:
                    chosen = n.get('/' + state)
            if chosen is not None:
                normal = str(objnum(chosen)) if objnum(chosen) else 'direct'
        rotation = 0
        mk = w.get('/MK')
        if is_dict(mk):
            r = _num(mk.get('/R')) if mk.get('/R') is not None else None
            if r is not None and int(r) % 90 == 0:
                rotation = int(r) % 360
        self.lines.append('widget\t%d\t%d\t%s\t%d' % (page, objnum(w), normal, rotation))
        if '/A' in w:
            a = w.get('/A')
            if is_dict(a) and type_ok(a, '/Action'):
                self.action(a)
        self.triggers(w.get('/AA'))

    def annotation(self, page, a, subtype):
        rect = a.get('/Rect')
        if rect is None:
            return
        corners = [0.0, 0.0, 0.0, 0.0]
        if isinstance(rect, pikepdf.Array) and len(rect) == 4 and all(_num(x) is not None for x in rect):
            x = [_num(v) for v in rect]
            corners = [min(x[0], x[2]), min(x[1], x[3]), max(x[0], x[2]), max(x[1], x[3])]
        flags = 0
        f = a.get('/F')
        if f is not None and _num(f) is not None and 0 <= int(_num(f)) <= 4294967295:
            flags = int(_num(f))
        line = 'annot\t%d\t%d\t%s\t%s\t%d' % (page, objnum(a), subtype, '\t'.join(number(c) for c in corners), flags)
        if subtype == 'Link':
            quads = 0
            qp = a.get('/QuadPoints')
            if isinstance(qp, pikepdf.Array) and all(_num(x) is not None for x in qp) and len(qp) % 8 == 0:
                quads = len(qp) // 8
            act = a.get('/A')
            pa = a.get('/PA')
            uri = '-'
            for candidate in (pa, act):
                if is_dict(candidate) and name_of(candidate.get('/S')) == 'URI' and type_ok(candidate, '/Action'):
                    value = candidate.get('/URI')
                    uri = escaped(bytes(value)) if isinstance(value, pikepdf.String) else '""'
                    break
            try:
                dest = dest_form(a.get('/Dest'))
            except Refused:
                return
            line += '\t%d\t%s\t%s\t%s\t%s' % (quads, self.action_type(act), self.action_type(pa), uri, dest)
            if is_dict(act) and type_ok(act, '/Action'):
                self.action(act)
            if pa is not None:
                self.action(pa)
        elif subtype == 'FileAttachment':
            self.attachments = True
        elif subtype == 'Screen':
            if a.get('/A') is not None:
                self.action(a.get('/A'))
            self.triggers(a.get('/AA'))
        self.lines.append(line)


def poppler_lines(args):
    """The output lines after the heading of a poppler tool, or None when it fails."""
    try:
        done = run_tool(args, cpu_seconds=60)
    except subprocess.TimeoutExpired:
        return None
    if done.returncode != 0:
        return None
    return done.stdout.decode('utf-8', 'replace').splitlines()[1:]


def main():
    corpus, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    secrets = passwords(corpus)
    dest_line = re.compile(r'^\s*(\d+)\s+\[\s*(\w+)[^\]]*\]\s+"(.*)"$')
    with open(os.path.join(out_dir, 'annotations.tsv'), 'w', encoding='utf-8') as out, \
            open(os.path.join(out_dir, 'urls.tsv'), 'w', encoding='utf-8') as urls, \
            open(os.path.join(out_dir, 'dests.tsv'), 'w', encoding='utf-8', errors='replace') as dests, \
            open(os.path.join(out_dir, 'attachments.tsv'), 'w', encoding='utf-8', errors='replace') as attached:
        for row in manifest(corpus, checks=('ok', 'warnings')):
            rel = row['file']
            path = os.path.join(corpus, rel)
            pdf, password = open_pdf(path, secrets.get(rel, []))
            if pdf is None:
                continue
            out.write('file\t%s\n' % rel)
            in_tree = set()
            try:
                walk = Walk(pdf)
                walk.run()
                for line in walk.lines:
                    out.write('%s\t%s\n' % (rel, line))
                in_tree = set(pdf.attachments.keys()) if walk.attachments else None
                for spec in pdf.attachments.values():
                    in_tree.add(spec.filename)
            except Exception as e:  # noqa: BLE001 - a file pikepdf cannot walk is left out
                out.write('skip\t%s\t%s\n' % (rel, type(e).__name__))
                in_tree = None
            finally:
                pdf.close()
            if in_tree is not None:
                args = ['pdfdetach', '-list'] + (['-upw', password] if password else []) + [path]
                listed = run_tool(args, cpu_seconds=60)
                attached.write('file\t%s\n' % rel)
                for text in listed.stdout.decode('utf-8', 'replace').splitlines()[1:]:
                    name = text.split(': ', 1)[1] if ': ' in text else ''
                    if name and name not in in_tree:
                        attached.write('%s\t%s\n' % (rel, name))
            options = ['-upw', password] if password else []
            lines = poppler_lines(['pdfinfo', '-url'] + options + [path])
            if lines is not None:
                urls.write('file\t%s\n' % rel)
                for text in lines:
                    cells = text.split(None, 2)
                    if len(cells) == 3:
                        urls.write('%s\t%s\t%s\n' % (rel, cells[0], cells[2]))
            lines = poppler_lines(['pdfinfo', '-dests'] + options + [path])
            if lines is not None:
                dests.write('file\t%s\n' % rel)
                for text in lines:
                    match = dest_line.match(text)
                    if match and '\t' not in match.group(3):
                        dests.write('%s\t%s\t%s\t%s\n' % (rel, match.group(3), match.group(1), match.group(2)))


if __name__ == '__main__':
    main()
