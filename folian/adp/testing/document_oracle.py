#!/usr/bin/python3
"""Writes the oracle of the document-level census (the probe's --document
listing, DocumentWalk.cpp) for every file of the corpus manifest that qpdf
checks as ok or with warnings: OUT_DIR/document.tsv, each line the file
(relative to the corpus folder) and one listing line:

  outline  DEPTH OBJECT TITLE DEST COUNT   pikepdf, a raw walk of First/Next
  qoutline DEPTH OBJECT TITLE              qpdf --json=2 --json-key=outlines
  label    PAGE LABEL                      pikepdf's page.label
  ocg      OBJECT NAME INTENTS             pikepdf
  ocd      BASESTATE ON OFF ORDER          pikepdf
  struct   S COUNT, kids MCIDS MCRS OBJRS  pikepdf, a raw walk of K
  pstruct  COUNT                           the elements pdfinfo -struct lists
  name     TREE KEYHEX VALUE               pikepdf, a raw walk of Kids/Names
  metadata BYTES MD5                       pikepdf's Root.Metadata.read_bytes()
  moutline DEPTH TITLE                     mutool show FILE outline
  mmeta    BYTES MD5                       pdfinfo -meta's text (less the
                                           newline it ends with)
  entry    ENTRY KEY VALUE                 pikepdf, each key of the catalog's
                                           other entries (ENTRY the catalog
                                           key, [i] for an array's element;
                                           VALUE as value_text says)

Every walk keeps a set of the objects it passed.

Usage: document_oracle.py CORPUS_DIR OUT_DIR   (PLOTMERE_CORPUS_DIR, when
set, names the corpus instead)
"""

import hashlib
import json
import os
import re
import sys
from concurrent.futures import ProcessPoolExecutor

import pikepdf

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'cos', 'testing'))
from corpus_index import manifest, open_pdf, passwords, run_tool  # noqa: E402

TREES = ['Dests', 'AP', 'JavaScript', 'Pages', 'Templates', 'IDS', 'URLS', 'EmbeddedFiles',
         'AlternatePresentations', 'Renditions']


def ident(obj):
    if obj is None:
        return 'none'
    if getattr(obj, 'is_indirect', False):
        return '%d %d' % obj.objgen
    return 'direct'


def visited_first(seen, obj):
    if not getattr(obj, 'is_indirect', False):
        return True
    if obj.objgen in seen:
        return False
    seen.add(obj.objgen)
    return True


def text_of(value):
    if isinstance(value, pikepdf.String):
        return str(value)
    return ''


def outline_lines(root):
    out = []
    outlines = root.get('/Outlines')
    if not isinstance(outlines, pikepdf.Dictionary):
        return out
    seen = set()
    visited_first(seen, outlines)
    stack = []
    if '/First' in outlines:
        stack.append((outlines.get('/First'), 1))
    while stack:
        item, depth = stack.pop()
        if not isinstance(item, pikepdf.Dictionary) or not visited_first(seen, item):
            continue
        dest = ''
        d = item.get('/Dest')
        if isinstance(d, pikepdf.Array):
            dest = 'array'
        elif isinstance(d, pikepdf.Name):
            dest = 'name:' + str(d)[1:]
        elif isinstance(d, pikepdf.String):
            dest = 'string:' + bytes(d).hex()
        elif isinstance(item.get('/A'), pikepdf.Dictionary):
            dest = 'action'
        count = ''
        c = item.get('/Count')
        if isinstance(c, (int, float, pikepdf.Object)) and not isinstance(c, pikepdf.Dictionary):
            try:
                v = int(c)
                count = '+' if v > 0 else '-' if v < 0 else '0'
            except (TypeError, ValueError):
                count = ''
        out.append(['outline', str(depth), ident(item), text_of(item.get('/Title')), dest, count])
        if '/Next' in item:
            stack.append((item.get('/Next'), depth))
        if '/First' in item:
            stack.append((item.get('/First'), depth + 1))
    return out


def qpdf_outline_lines(path, password):
    args = ['qpdf', '--json=2', '--json-key=outlines']
    if password:
        args.append('--password=' + password)
    result = run_tool(args + [path])
    if result.returncode not in (0, 3):
        return []
    out = []
    stack = [(item, 1) for item in reversed(json.loads(result.stdout).get('outlines', []))]
    while stack:
        item, depth = stack.pop()
        number, generation = item['object'].split()[:2]
        out.append(['qoutline', str(depth), number + ' ' + generation, item.get('title', '')])
        stack.extend((kid, depth + 1) for kid in reversed(item.get('kids', [])))
    return out


def oc_lines(root):
    out = []
    props = root.get('/OCProperties')
    if not isinstance(props, pikepdf.Dictionary):
        return out
    groups = props.get('/OCGs')
    if isinstance(groups, pikepdf.Array):
        for g in groups:
            name, intents = '', ''
            if isinstance(g, pikepdf.Dictionary) and g.get('/Type') == pikepdf.Name.OCG:
                name = text_of(g.get('/Name'))
                i = g.get('/Intent')
                names = []
                if isinstance(i, pikepdf.Name):
                    names = [str(i)[1:]]
                elif isinstance(i, pikepdf.Array):
                    for e in i:
                        if not isinstance(e, pikepdf.Name):
                            break
                        names.append(str(e)[1:])
                intents = ','.join(names)
            else:
                g = g if getattr(g, 'is_indirect', False) else None
            out.append(['ocg', ident(g) if g is not None else 'none', name, intents])
    d = props.get('/D')
    if isinstance(d, pikepdf.Dictionary):
        base = d.get('/BaseState')
        base = str(base)[1:] if isinstance(base, pikepdf.Name) else ''
        on = str(len(d.ON)) if isinstance(d.get('/ON'), pikepdf.Array) else ''
        off = str(len(d.OFF)) if isinstance(d.get('/OFF'), pikepdf.Array) else ''
        order = ''
        o = d.get('/Order')
        if isinstance(o, pikepdf.Array):
            def is_group(x):
                return isinstance(x, pikepdf.Dictionary) and x.get('/Type') == pikepdf.Name.OCG
            parts = []
            for e in o:
                if is_group(e):
                    parts.append('g')
                elif isinstance(e, pikepdf.Array):
                    parts.append('[' + ' '.join('s' if isinstance(x, pikepdf.String) else 'g' if is_group(x) else 'n'
                                                for x in e) + ']')
                else:
                    parts.append('n')
            order = '[' + ' '.join(parts) + ']'
        out.append(['ocd', base, on, off, order])
    return out


def struct_lines(root):
    tree = root.get('/StructTreeRoot')
    if not isinstance(tree, pikepdf.Dictionary):
        return []
    counts, mcids, mcrs, objrs = {}, 0, 0, 0
    seen = set()
    visited_first(seen, tree)
    stack = []

    def push(kids):
        nonlocal mcids, mcrs, objrs
        items = list(kids) if isinstance(kids, pikepdf.Array) else [kids]
        for kid in reversed(items):
            if isinstance(kid, (int, float)) and not isinstance(kid, bool):
                mcids += 1
            elif isinstance(kid, pikepdf.Dictionary):
                t = kid.get('/Type')
                if t == pikepdf.Name.MCR:
                    mcrs += 1
                    if '/MCID' in kid:
                        mcids += 1
                elif t == pikepdf.Name.OBJR:
                    objrs += 1
                else:
                    stack.append(kid)

    if '/K' in tree:
        push(tree.K)
    while stack:
        e = stack.pop()
        if not visited_first(seen, e):
            continue
        s = e.get('/S')
        s = str(s)[1:] if isinstance(s, pikepdf.Name) else ''
        counts[s] = counts.get(s, 0) + 1
        if '/K' in e:
            push(e.K)
    out = [['struct', s, str(n)] for s, n in sorted(counts.items(), key=lambda x: x[0].encode())]
    out.append(['kids', str(mcids), str(mcrs), str(objrs)])
    return out


def pdfinfo(option, path, password):
    """pdfinfo's output with the option, or None when it fails."""
    args = ['pdfinfo', option]
    if password:
        args += ['-upw', password]
    result = run_tool(args + [path])
    return result.stdout if result.returncode == 0 else None


def pdfinfo_struct_lines(path, password):
    output = pdfinfo('-struct', path, password)
    if output is None:
        return []
    # Element lines: not attributes ("/Key value") nor object references
    # ("Object N G").
    lines = [line for line in output.decode('utf-8', 'replace').splitlines()
             if line.strip() and not line.strip().startswith('/') and not re.match(r'^Object \d+ \d+$', line.strip())]
    return [['pstruct', str(len(lines))]] if lines else []


def name_lines(root):
    out = []
    names = root.get('/Names')
    if not isinstance(names, pikepdf.Dictionary):
        return out
    for tree in TREES:
        node = names.get('/' + tree)
        if not isinstance(node, pikepdf.Dictionary):
            continue
        seen = set()
        stack = [node]
        while stack:
            n = stack.pop()
            if not isinstance(n, pikepdf.Dictionary) or not visited_first(seen, n):
                continue
            entries = n.get('/Names')
            if isinstance(entries, pikepdf.Array):
                items = list(entries)
                for i in range(0, len(items) - 1, 2):
                    key = items[i]
                    key = bytes(key) if isinstance(key, pikepdf.String) else str(key).encode()
                    value = items[i + 1]
                    if value is None or (isinstance(value, pikepdf.Object) and value._type_code == pikepdf.ObjectType.null):
                        shown = 'none'
                    else:
                        shown = ident(value)
                    out.append(['name', tree, key.hex(), shown])
            kids = n.get('/Kids')
            if isinstance(kids, pikepdf.Array):
                stack.extend(reversed(list(kids)))
    return out


def metadata_lines(root):
    m = root.get('/Metadata')
    if not isinstance(m, pikepdf.Stream):
        return []
    try:
        data = m.read_bytes()
    except Exception:  # noqa: BLE001 - a stream pikepdf cannot decode
        return []
    return [['metadata', str(len(data)), hashlib.md5(data).hexdigest()]]


MUTOOL_ESCAPES = {'"': '"', '\\': '\\', 'b': '\b', 'f': '\f', 'n': '\n', 'r': '\r', 't': '\t'}


def mutool_title(quoted):
    """The text of mutool's quoted title: its escapes undone."""
    out, i = [], 0
    while i < len(quoted):
        c = quoted[i]
        if c != '\\' or i + 1 == len(quoted):
            out.append(c)
            i += 1
            continue
        e = quoted[i + 1]
        if e in MUTOOL_ESCAPES:
            out.append(MUTOOL_ESCAPES[e])
            i += 2
        elif e in 'xuU':
            width = {'x': 2, 'u': 4, 'U': 6}[e]
            out.append(chr(int(quoted[i + 2:i + 2 + width], 16)))
            i += 2 + width
        else:
            out.append(e)
            i += 2
    return ''.join(out)


def mutool_outline_lines(path, password):
    args = ['mutool', 'show']
    if password:
        args += ['-p', password]
    result = run_tool(args + [path, 'outline'])
    if result.returncode != 0:
        return []
    out = []
    for line in result.stdout.decode('utf-8', 'replace').split('\n'):
        # "+", "-" or "|", a tab per level, the quoted title, a tab, the link.
        m = re.match(r'^[-+|](\t+)"(.*)"\t[^\t]*$', line)
        if m:
            out.append(['moutline', str(len(m.group(1))), mutool_title(m.group(2))])
    return out


def pdfinfo_meta_lines(path, password):
    # The metadata's text alone, and a newline of pdfinfo's own.
    data = pdfinfo('-meta', path, password)
    if not data:
        return []
    if data.endswith(b'\n'):
        data = data[:-1]
    return [['mmeta', str(len(data)), hashlib.md5(data).hexdigest()]]


def value_text(value):
    """A direct value as the walk writes it: /NAME, true, false, a number
    (integers as such, reals to six places), a string as <HEX>, "N G R", and
    arrays and dictionaries by kind and size (array:N, dict:N)."""
    if getattr(value, 'is_indirect', False):
        return '%d %d R' % value.objgen
    if isinstance(value, bool):
        return 'true' if value else 'false'
    if isinstance(value, pikepdf.Name):
        return str(value)
    if isinstance(value, int):
        return str(value)
    if isinstance(value, (float, __import__('decimal').Decimal)):
        number = float(value)
        return str(int(number)) if number == int(number) else '%.6f' % number
    if isinstance(value, pikepdf.String):
        return '<' + bytes(value).hex() + '>'
    if isinstance(value, pikepdf.Array):
        return 'array:%d' % len(value)
    if isinstance(value, pikepdf.Dictionary):
        return 'dict:%d' % len(value.keys())
    if value is None:
        return 'null'
    return 'other'


OTHER_ENTRIES = ['ViewerPreferences', 'Perms', 'Legal', 'Collection', 'SpiderInfo', 'URI', 'MarkInfo']
OTHER_ARRAYS = ['OutputIntents', 'Requirements']


def entry_lines(root):
    out = []

    def keys_of(entry, d):
        for key in sorted(d.keys(), key=lambda k: k.encode()):
            out.append(['entry', entry, key[1:], value_text(d.get(key))])

    for name in OTHER_ENTRIES:
        d = root.get('/' + name)
        if isinstance(d, pikepdf.Dictionary) and not isinstance(d, pikepdf.Stream):
            keys_of(name, d)
    for name in OTHER_ARRAYS:
        a = root.get('/' + name)
        if isinstance(a, pikepdf.Array):
            for i, d in enumerate(a):
                if isinstance(d, pikepdf.Dictionary) and not isinstance(d, pikepdf.Stream):
                    keys_of('%s[%d]' % (name, i), d)
    return out


def one_file(job):
    corpus, rel, secrets = job
    path = os.path.join(corpus, rel)
    pdf, password = open_pdf(path, secrets)
    if pdf is None:
        return rel, []
    with pdf:
        root = pdf.Root
        lines = outline_lines(root) + qpdf_outline_lines(path, password)
        try:
            lines += [['label', str(i), page.label] for i, page in enumerate(pdf.pages)] if '/PageLabels' in root else []
        except Exception:  # noqa: BLE001 - no labels pikepdf can give
            pass
        lines += oc_lines(root) + struct_lines(root) + pdfinfo_struct_lines(path, password)
        lines += name_lines(root) + metadata_lines(root)
        lines += mutool_outline_lines(path, password) + pdfinfo_meta_lines(path, password) + entry_lines(root)
    return rel, lines


def main():
    corpus = os.environ.get('PLOTMERE_CORPUS_DIR') or sys.argv[1]
    out_dir = sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    secrets = passwords(corpus)
    jobs = [(corpus, row['file'], secrets.get(row['file'], [])) for row in manifest(corpus, ('ok', 'warnings'))]
    with ProcessPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(one_file, jobs))
    with open(os.path.join(out_dir, 'document.tsv.part'), 'w', encoding='utf-8') as f:
        for rel, lines in results:
            f.write('file\t%s\n' % rel)
            for line in lines:
                f.write(rel + '\t' + '\t'.join(line) + '\n')
    os.replace(os.path.join(out_dir, 'document.tsv.part'), os.path.join(out_dir, 'document.tsv'))


if __name__ == '__main__':
    main()
