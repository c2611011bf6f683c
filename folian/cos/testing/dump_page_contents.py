#!/usr/bin/python3
"""Writes the oracle for the content tokenizer's corpus test.

For every page of every PDF in the corpus manifest this writes the page's
decoded content bytes (the page's streams joined as qpdf joins them) and the
operators that pikepdf.parse_content_stream finds in them, with every operand
in the canonical text the C++ test produces from its own operators:

  number   canonical decimal (no '+', no leading or trailing zeros, "-0" is 0)
  name     /bytes          string  "bytes"        keyword  kw:bytes
  boolean  true, false     null    null
  array    [a b]           dictionary <</A 1 /B 2>> (keys sorted, nulls left out)

Bytes outside 0x21..0x7E, and '"' and '\\', are written \\xNN. One operator
per line: the keyword, then each operand, separated by tabs; an inline image
is "BI ID EI", its dictionary and its data as written.

Usage: dump_page_contents.py CORPUS_DIR OUT_DIR
"""

import multiprocessing
import os
import sys
import warnings
from decimal import Decimal

import pikepdf

from corpus_index import manifest, open_pdf, passwords  # noqa: F401 - passwords is shared from here


def esc(data: bytes) -> str:
    return ''.join(chr(c) if 0x21 <= c <= 0x7E and c not in (0x22, 0x5C) else '\\x%02x' % c for c in data)


def name_bytes(name) -> bytes:
    # unparse gives the #xx form; qpdf writes a literal '#' as #23.
    raw = bytes(name.unparse())[1:]
    out = bytearray()
    i = 0
    while i < len(raw):
        hexdigits = b'0123456789abcdefABCDEF'
        if raw[i] == 0x23 and i + 3 <= len(raw) and raw[i + 1] in hexdigits and raw[i + 2] in hexdigits:
            out.append(int(raw[i + 1:i + 3], 16))
            i += 3
        else:
            out.append(raw[i])
            i += 1
    return bytes(out)


def number(value) -> str:
    if isinstance(value, int):
        return str(value)
    text = format(value, 'f')
    if '.' in text:
        text = text.rstrip('0').rstrip('.')
    if text in ('-0', '', '-'):
        text = '0'
    return text


def dictionary(pairs) -> str:
    items = sorted((k, v) for k, v in pairs if v is not None)
    return '<<' + ' '.join('/' + esc(k) + ' ' + v for k, v in items) + '>>'


def canon(obj) -> str:
    if obj is None:
        return 'null'
    if isinstance(obj, bool):
        return 'true' if obj else 'false'
    if isinstance(obj, (int, Decimal)):
        return number(obj)
    if isinstance(obj, pikepdf.Name):
        return '/' + esc(name_bytes(obj))
    if isinstance(obj, pikepdf.String):
        return '"' + esc(bytes(obj)) + '"'
    if isinstance(obj, pikepdf.Operator):
        return 'kw:' + esc(bytes(obj.unparse()))
    if isinstance(obj, pikepdf.Array):
        return '[' + ' '.join(canon(x) for x in obj) + ']'
    if isinstance(obj, pikepdf.Dictionary):
        pairs = []
        for key in obj.keys():
            value = obj[key]
            pairs.append((name_bytes(pikepdf.Name(key)), None if value is None else canon(value)))
        return dictionary(pairs)
    raise TypeError(type(obj).__name__)


def inline_image(image) -> list:
    tokens = list(image._image_object)
    pairs = []
    i = 0
    while i + 1 < len(tokens):
        key, value = tokens[i], tokens[i + 1]
        i += 2
        if isinstance(key, pikepdf.Name):
            pairs.append((name_bytes(key), None if value is None else canon(value)))
    return [dictionary(pairs), '"' + esc(bytes(image._data._inline_image_raw_bytes())) + '"']


def operator_line(instruction) -> str:
    if isinstance(instruction, pikepdf.ContentStreamInlineImage):
        fields = ['BI ID EI'] + inline_image(instruction.iimage)
    else:
        fields = [esc(bytes(instruction.operator.unparse()))] + [canon(o) for o in instruction.operands]
    return '\t'.join(fields)




def dump_file(job):
    corpus, out, index, rel, secrets = job
    rows = []
    pdf, _ = open_pdf(os.path.join(corpus, rel), secrets)
    if pdf is None:
        return rows
    with pdf:
        major, _, minor = str(pdf.pdf_version).partition('.')
        # The x of 1.x; from 2.0 on names decode as they do from 1.2.
        minor = int(minor[:1] or 0) if major == '1' else 7
        try:
            pages = list(pdf.pages)
        except Exception:
            return rows
        for number_, page in enumerate(pages):
            ident = '%03d-%04d' % (index, number_)
            status = 'ok'
            try:
                if '/Contents' not in page.obj:
                    continue
                page.contents_coalesce()
                data = page.obj.Contents.read_bytes()
            except Exception:
                continue
            with open(os.path.join(out, ident + '.bin'), 'wb') as f:
                f.write(data)
            try:
                with warnings.catch_warnings(record=True) as caught:
                    warnings.simplefilter('always')
                    instructions = pikepdf.parse_content_stream(page.obj.Contents)
                lines = [operator_line(i) for i in instructions]
                if caught:
                    status = 'warned'
            except Exception as e:
                status = 'oracle-failed'
                lines = [type(e).__name__]
            with open(os.path.join(out, ident + '.ops'), 'w', encoding='ascii') as f:
                f.write('\n'.join(lines) + ('\n' if lines else ''))
            rows.append('\t'.join([ident, rel, str(number_), str(minor), status]))
    return rows


def main():
    corpus, out = sys.argv[1], sys.argv[2]
    # The corpus tests read the same folder: the given one unless the
    # environment names another.
    corpus = os.environ.get("PLOTMERE_CORPUS_DIR") or corpus
    os.makedirs(out, exist_ok=True)
    secrets = passwords(corpus)
    files = [row['file'] for row in manifest(corpus, checks=None) if row['file'].endswith('.pdf')]
    jobs = [(corpus, out, i, rel, secrets.get(rel, [])) for i, rel in enumerate(sorted(files))]
    with multiprocessing.Pool(min(2, os.cpu_count() or 1)) as pool:
        results = pool.map(dump_file, jobs, chunksize=1)
    with open(os.path.join(out, 'index.tsv'), 'w', encoding='utf-8') as f:
        for rows in results:
            for row in rows:
                f.write(row + '\n')


if __name__ == '__main__':
    main()
