#!/usr/bin/python3
"""Writes, for every corpus file that qpdf checks as ok and that is not
encrypted, the pages as pdfinfo and pikepdf see them, for the page
comparison of the typed corpus test. One file per PDF (its path with / as
__) holding lines

  box <page> <rotate> <x1> <y1> <x2> <y2>          (pdfinfo -box)
  res <page> <category> <name> <number> <generation> (pikepdf, the page's
                                                      own /Resources; 0 0
                                                      for a direct value)
  key <page> <name>                                  (pikepdf, the keys of
                                                      the page dictionary)
  key 0 <name>, key -1 <name>                        (the same of the
                                                      catalog and of the
                                                      root of the page tree)
  obj <kind> <ident>                                 (pikepdf, an object
                                                      the typed write-back
                                                      is compared with)
  val <ident> <name> <canonical text>                (one key of it)
  ref <ident> <name> <canonical text>                (the object behind a
                                                      key whose value the
                                                      typed class holds by
                                                      value, when the file
                                                      gives a reference)

The objects are the catalog, every dictionary reached from its /Pages
through /Kids (nodes and pages), each page's own /Resources, the /AcroForm
and every field reached from its /Fields through /Kids, and the form's
/DR. ident is N.G for an indirect object; a direct resource dictionary is
res@ and its page's N.G (dr@ and the form's ident for /DR), a direct form
form@catalog; other direct objects are left out. Values are in
the corpus oracles' canonical text (dump_objects.py): references as
references, a reference to an object the file lacks as null, null values
left out. Names are hex.

Usage: list_pages.py CORPUS_DIR OUT_DIR
"""

import multiprocessing
import os
import re
import sys

import pikepdf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dump_objects import canon, name_bytes, object_ids  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'cos', 'testing'))
from corpus_index import manifest, run_tool  # noqa: E402

BOX = re.compile(rb'^Page\s+(\d+)\s+MediaBox:\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)', re.M)
ROT = re.compile(rb'^Page\s+(\d+)\s+rot:\s+(-?\d+)', re.M)
CATEGORIES = ['ExtGState', 'ColorSpace', 'Pattern', 'Shading', 'XObject', 'Font', 'Properties']


def boxes(path, lines):
    # One start of pdfinfo a file: a last page past the end is taken as the
    # last, and the page count comes in the same output.
    result = run_tool(['pdfinfo', '-f', '1', '-l', '2147483647', '-box', path], cpu_seconds=120)
    m = re.search(rb'^Pages:\s+(\d+)', result.stdout, re.M)
    if result.returncode != 0 or not m or int(m.group(1)) == 0:
        return
    rot = {int(p): int(r) for p, r in ROT.findall(result.stdout)}
    for p, x1, y1, x2, y2 in BOX.findall(result.stdout):
        page = int(p)
        lines.append('box %d %d %s %s %s %s' % (page, rot.get(page, 0), x1.decode(), y1.decode(), x2.decode(),
                                                y2.decode()))


def resources(path, lines):
    with pikepdf.open(path, inherit_page_attributes=False) as pdf:
        for key in pdf.Root.keys():
            lines.append('key 0 %s' % key[1:].encode('latin-1', 'replace').hex())
        root = pdf.Root.get('/Pages')
        if isinstance(root, pikepdf.Dictionary):
            for key in root.keys():
                lines.append('key -1 %s' % key[1:].encode('latin-1', 'replace').hex())
        for index, page in enumerate(pdf.pages, 1):
            for key in page.obj.keys():
                lines.append('key %d %s' % (index, key[1:].encode('latin-1', 'replace').hex()))
            res = page.obj.get('/Resources')
            if not isinstance(res, pikepdf.Dictionary):
                continue
            for category in CATEGORIES:
                sub = res.get('/' + category)
                if not isinstance(sub, pikepdf.Dictionary):
                    continue
                for key in sub.keys():
                    value = sub.get(key)
                    number, generation = (value.objgen if value.is_indirect else (0, 0))
                    name = key[1:].encode('latin-1', 'replace').hex()
                    lines.append('res %d %s %s %d %d' % (index, category, name, number, generation))


def ident(obj):
    return '%d.%d' % obj.objgen


# Keys whose values the typed classes hold by value (written inline).
BY_VALUE = {'/Kids', '/Fields'} | {'/' + c for c in CATEGORIES + ['ProcSet']}


def write_object(lines, kind, name, obj, existing):
    lines.append('obj %s %s' % (kind, name))
    for key in obj.keys():
        value = obj.get(key)
        text = None if value is None else canon(value, existing)
        if text is None or text == 'null':
            continue
        hexkey = name_bytes(pikepdf.Name(key)).hex()
        lines.append('val %s %s %s' % (name, hexkey, text))
        if key in BY_VALUE and getattr(value, 'is_indirect', False) and not isinstance(value, pikepdf.Stream):
            lines.append('ref %s %s %s' % (name, hexkey, canon(value, existing, top=True)))


def resources_object(lines, res, holder, prefix, seen, existing):
    if not isinstance(res, pikepdf.Dictionary) or isinstance(res, pikepdf.Stream):
        return
    name = ident(res) if res.is_indirect else prefix + holder
    if name not in seen:
        seen.add(name)
        write_object(lines, 'resources', name, res, existing)


def written_objects(path, lines):
    existing = set(object_ids(path))
    # Walked by hand: pdf.pages would repair the tree (direct or repeated
    # pages) before we see it.
    with pikepdf.open(path, inherit_page_attributes=False) as pdf:
        root = pdf.Root
        if not isinstance(root, pikepdf.Dictionary) or not root.is_indirect:
            return
        write_object(lines, 'catalog', ident(root), root, existing)
        seen = set()
        widgets = []
        stack = [root.get('/Pages')]
        while stack:
            node = stack.pop()
            if not isinstance(node, pikepdf.Dictionary) or not node.is_indirect or node.objgen in seen:
                continue
            seen.add(node.objgen)
            kids = node.get('/Kids')
            write_object(lines, 'tree', ident(node), node, existing)
            if isinstance(kids, pikepdf.Array):
                stack.extend(reversed(list(kids)))
            resources_object(lines, node.get('/Resources'), ident(node), 'res@', seen, existing)
            annots = node.get('/Annots')
            if isinstance(annots, pikepdf.Array):
                widgets.extend(a for a in annots if isinstance(a, pikepdf.Dictionary) and a.get('/Subtype') == '/Widget')
        stack = []
        form = root.get('/AcroForm')
        if isinstance(form, pikepdf.Dictionary):
            form_name = ident(form) if form.is_indirect else 'form@catalog'
            write_object(lines, 'form', form_name, form, existing)
            resources_object(lines, form.get('/DR'), form_name, 'dr@', seen, existing)
            fields = form.get('/Fields')
            if isinstance(fields, pikepdf.Array):
                stack = list(reversed(list(fields)))
        # The fields from the form first, then widgets only the pages list.
        stack = list(reversed(widgets)) + stack
        while stack:
            field = stack.pop()
            if not isinstance(field, pikepdf.Dictionary) or not field.is_indirect or field.objgen in seen:
                continue
            seen.add(field.objgen)
            write_object(lines, 'field', ident(field), field, existing)
            kids = field.get('/Kids')
            if isinstance(kids, pikepdf.Array):
                stack.extend(reversed(list(kids)))


def one(args):
    corpus, out, name = args
    path = os.path.join(corpus, name)
    lines = []
    try:
        boxes(path, lines)
    except Exception:  # noqa: BLE001 - a file pdfinfo cannot list has no box lines
        pass
    try:
        resources(path, lines)
    except Exception:  # noqa: BLE001 - nor one pikepdf cannot open resource lines
        pass
    try:
        written_objects(path, lines)
    except Exception:  # noqa: BLE001 - nor object lines
        pass
    with open(os.path.join(out, name.replace('/', '__') + '.txt'), 'w', encoding='ascii') as f:
        f.write('\n'.join(lines) + ('\n' if lines else ''))


def main():
    corpus, out = sys.argv[1], sys.argv[2]
    # The corpus tests read the same folder: the given one unless the
    # environment names another.
    corpus = os.environ.get("PLOTMERE_CORPUS_DIR") or corpus
    os.makedirs(out, exist_ok=True)
    names = [row['file'] for row in manifest(corpus, encrypted='no')]
    with multiprocessing.Pool(3) as pool:
        pool.map(one, [(corpus, out, n) for n in names])
    return 0


if __name__ == '__main__':
    sys.exit(main())
