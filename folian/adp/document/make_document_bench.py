#!/usr/bin/python3
"""Writes the inputs of bench_document into OUT_DIR: outlines_N.pdf (N
outline items, ten top-level chapters of sub-items, each with a title and an
explicit destination) and struct_N.pdf (a structure tree of N elements in
chapters of paragraphs, each paragraph with one MCID), for N of 10,000 and
100,000 (the structure file 101,000: a thousand sections besides).

Usage: make_document_bench.py OUT_DIR
"""

import os
import sys


def write_pdf(path, objects):
    """objects: list of bytes bodies, object i+1 each; object 1 the catalog."""
    out = bytearray(b'%PDF-1.7\n%\xe2\xe3\xcf\xd3\n')
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b'%d 0 obj\n' % number + body + b'\nendobj\n'
    xref = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objects) + 1)
    for offset in offsets:
        out += b'%010d 00000 n \n' % offset
    out += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objects) + 1, xref)
    with open(path, 'wb') as f:
        f.write(out)


def page_objects():
    # 2 pages, 3 page, 4 contents
    return [b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
            b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /StructParents 0 >>',
            b'<< /Length 0 >>\nstream\n\nendstream']


def outlines(count):
    chapters = 10
    per = count // chapters - 1
    # 1 catalog, 2-4 pages, 5 outline root, then chapters and items.
    objects = [None] + page_objects() + [None]
    first_chapter = len(objects) + 1
    chapter_numbers = []
    for c in range(chapters):
        chapter_numbers.append(len(objects) + 1)
        objects.append(None)
        items = list(range(len(objects) + 1, len(objects) + 1 + per))
        for i, number in enumerate(items):
            links = b'/Parent %d 0 R' % chapter_numbers[-1]
            if i > 0:
                links += b' /Prev %d 0 R' % items[i - 1]
            if i + 1 < per:
                links += b' /Next %d 0 R' % items[i + 1]
            objects.append(b'<< /Title (Item %d.%d) %s /Dest [3 0 R /XYZ 0 %d null] >>' % (c, i, links, 700 - i % 600))
        objects[chapter_numbers[-1] - 1] = (b'<< /Title (Chapter %d) /Parent 5 0 R /First %d 0 R /Last %d 0 R '
                                            b'/Count %d /Dest [3 0 R /Fit] PREVNEXT >>' % (c, items[0], items[-1], per))
    for c, number in enumerate(chapter_numbers):
        links = b''
        if c > 0:
            links += b'/Prev %d 0 R ' % chapter_numbers[c - 1]
        if c + 1 < chapters:
            links += b'/Next %d 0 R' % chapter_numbers[c + 1]
        objects[number - 1] = objects[number - 1].replace(b'PREVNEXT', links)
    objects[4] = b'<< /Type /Outlines /First %d 0 R /Last %d 0 R /Count %d >>' % (
        first_chapter, chapter_numbers[-1], chapters)
    objects[0] = b'<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R /PageMode /UseOutlines >>'
    return objects


def structure(count, sections):
    per = count // sections
    # 1 catalog, 2-4 pages, 5 root, 6 document element, then sections and paragraphs.
    objects = [None] + page_objects() + [None, None]
    section_numbers = []
    mcid = 0
    for s in range(sections):
        section_numbers.append(len(objects) + 1)
        objects.append(None)
        kids = []
        for p in range(per):
            kids.append(len(objects) + 1)
            objects.append(b'<< /Type /StructElem /S /P /P %d 0 R /Pg 3 0 R /K %d >>' % (section_numbers[-1], mcid))
            mcid += 1
        objects[section_numbers[-1] - 1] = b'<< /Type /StructElem /S /Sect /P 6 0 R /K [%s] >>' % b' '.join(
            b'%d 0 R' % k for k in kids)
    objects[5] = b'<< /Type /StructElem /S /Document /P 5 0 R /K [%s] >>' % b' '.join(
        b'%d 0 R' % k for k in section_numbers)
    objects[4] = b'<< /Type /StructTreeRoot /K 6 0 R /ParentTreeNextKey 1 >>'
    objects[0] = b'<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 5 0 R /MarkInfo << /Marked true >> >>'
    return objects


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_pdf(os.path.join(out, 'outlines_10k.pdf'), outlines(10000))
    write_pdf(os.path.join(out, 'outlines_100k.pdf'), outlines(100000))
    write_pdf(os.path.join(out, 'struct_10k.pdf'), structure(10000, 100))
    write_pdf(os.path.join(out, 'struct_100k.pdf'), structure(100000, 1000))


if __name__ == '__main__':
    main()
