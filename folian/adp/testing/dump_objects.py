#!/usr/bin/python3
"""Writes the oracle for the typed document's corpus test.

For every file of the corpus manifest that qpdf checks as ok (an encrypted
one opened with its password), one line per object qpdf holds:

  number  generation  canonical text  md5 of the decoded data  filters

in the canonical text the C++ test produces from the typed document's
objects (see dump_page_contents.py), references as ref:N G, a reference to
an object the file lacks as null. A stream is its dictionary without Length,
Filter, DecodeParms and DecodeParams; its data are qpdf's decoding
(generalized level, as qpdf --filtered-stream-data gives them), "-" when
qpdf does not decode the whole chain. filters lists the chain's names.

Usage: dump_objects.py CORPUS_DIR OUT_DIR
"""

import hashlib
import multiprocessing
import os
import re
import sys
from decimal import Decimal

import pikepdf

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'cos', 'testing'))
from corpus_index import manifest, open_pdf, passwords, run_tool  # noqa: E402
from dump_page_contents import dictionary, esc, name_bytes, number  # noqa: E402


class Resolved:
    """A name read through a reference unparses as the reference itself."""

    def __init__(self, name):
        self.name = name

    def unparse(self):
        return self.name.unparse(resolved=True)

STREAM_KEYS = {b'Length', b'Filter', b'DecodeParms', b'DecodeParams'}


def canon(obj, existing, top=False) -> str:
    if not top and isinstance(obj, pikepdf.Object) and obj.is_indirect:
        if obj.objgen not in existing:
            return 'null'
        return 'ref:%d %d' % obj.objgen
    if obj is None:
        return 'null'
    if isinstance(obj, bool):
        return 'true' if obj else 'false'
    if isinstance(obj, (int, Decimal)):
        return number(obj)
    if isinstance(obj, pikepdf.Name):
        return '/' + esc(name_bytes(Resolved(obj)))
    if isinstance(obj, pikepdf.String):
        return '"' + esc(bytes(obj)) + '"'
    if isinstance(obj, pikepdf.Array):
        return '[' + ' '.join(canon(x, existing) for x in obj) + ']'
    if isinstance(obj, pikepdf.Stream):
        return entries(obj.stream_dict, existing, STREAM_KEYS)
    if isinstance(obj, pikepdf.Dictionary):
        return entries(obj, existing, set())
    raise TypeError(type(obj).__name__)


def entries(obj, existing, dropped) -> str:
    pairs = []
    for key in obj.keys():
        raw = name_bytes(pikepdf.Name(key))
        if raw in dropped:
            continue
        value = obj[key]
        text = None if value is None else canon(value, existing)
        pairs.append((raw, None if text == 'null' else text))
    return dictionary(pairs)


def object_ids(path, password=''):
    """The (number, generation) of every object qpdf's cross-reference
    table names, in its order."""
    table = run_tool(['qpdf', '--password=' + password, '--show-xref', path], text=True).stdout
    return [(int(m.group(1)), int(m.group(2))) for m in re.finditer(r'^(\d+)/(\d+): ', table, re.M)]


def filters(stream) -> str:
    value = stream.stream_dict.get('/Filter')
    if value is None:
        return ''
    names = value if isinstance(value, pikepdf.Array) else [value]
    return ','.join(esc(name_bytes(n)) if isinstance(n, pikepdf.Name) else '?' for n in names)


def dump_file(job):
    corpus, out, index, rel, secrets = job
    pdf, password = open_pdf(os.path.join(corpus, rel), secrets, inherit_page_attributes=False)
    if pdf is None:
        return None
    ids = object_ids(os.path.join(corpus, rel), password)
    existing = set(ids)
    lines = []
    with pdf:
        for n, g in ids:
            obj = pdf.get_object((n, g))
            if obj is None:
                continue
            data, chain = '-', ''
            if isinstance(obj, pikepdf.Stream):
                chain = filters(obj)
                try:
                    data = hashlib.md5(obj.read_bytes()).hexdigest()
                except Exception:
                    data = '-'
            try:
                text = canon(obj, existing, top=True)
            except Exception as e:
                text = 'oracle-failed:' + type(e).__name__
            lines.append('%d\t%d\t%s\t%s\t%s' % (n, g, text, data, chain))
    name = '%03d.objects' % index
    with open(os.path.join(out, name), 'w', encoding='ascii') as f:
        f.write('\n'.join(lines) + ('\n' if lines else ''))
    return '%s\t%s' % (name, rel)


def main():
    corpus, out = sys.argv[1], sys.argv[2]
    # The corpus tests read the same folder: the given one unless the
    # environment names another.
    corpus = os.environ.get("PLOTMERE_CORPUS_DIR") or corpus
    os.makedirs(out, exist_ok=True)
    secrets = passwords(corpus)
    files = [row['file'] for row in manifest(corpus)]
    jobs = [(corpus, out, i, rel, secrets.get(rel, [])) for i, rel in enumerate(sorted(files))]
    with multiprocessing.Pool(min(4, os.cpu_count() or 1)) as pool:
        rows = pool.map(dump_file, jobs, chunksize=1)
    with open(os.path.join(out, 'index.tsv'), 'w', encoding='utf-8') as f:
        for row in rows:
            if row:
                f.write(row + '\n')


if __name__ == '__main__':
    main()
