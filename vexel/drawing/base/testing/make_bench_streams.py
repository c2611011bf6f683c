#!/usr/bin/python3
"""The inputs of bench_tokenizer, written once into OUT_DIR:

    make_bench_streams.py CORPUS_DIR OUT_DIR

text_1000.pdf: 1,000 pages of text, alternate lines in Times-Roman and
Helvetica, 48 lines of about 42 characters each (about 2,000 glyphs a page),
shown by TJ with kerning between the letters; and the recorded glyph streams
(trace_glyphs.py's JSON lines) of it and of the corpus's
pypdf-samples/GeoTopo-komprimiert.pdf: text_1000.jsonl and geotopo.jsonl.
"""

import json
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'tokens', 'testing'))
import trace_glyphs  # noqa: E402

WORDS = ('the of drawing plan level section north wall door window scale sheet detail grid axis beam column '
         'slab stair roof floor elevation revision date checked approved project number title area room').split()
PAGES = 1000
LINES = 48


def text_pdf(path):
    rng = random.Random(1000)
    objects = []

    def add(body):
        objects.append(body)
        return len(objects)

    catalog = add(None)
    pages = add(None)
    times = add(b'<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>')
    helvetica = add(b'<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>')
    kids = []
    for _ in range(PAGES):
        ops = ['BT']
        for line in range(LINES):
            ops.append('/F%d 10 Tf 1 0 0 1 56 %d Tm' % (1 + line % 2, 770 - 15 * line))
            parts = []
            length = 0
            while length < 42:
                word = rng.choice(WORDS)
                length += len(word) + 1
                kerned = ''.join('(%s) %d ' % (c, rng.choice((-20, 0, 15, 40))) for c in word)
                parts.append(kerned + '( ) ')
            ops.append('[%s] TJ' % ''.join(parts))
        ops.append('ET')
        content = '\n'.join(ops).encode('ascii')
        stream = add(b'<< /Length %d >>\nstream\n' % len(content) + content + b'\nendstream')
        kids.append(add(b'<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R '
                        b'/Resources << /Font << /F1 %d 0 R /F2 %d 0 R >> >> >>' %
                        (pages, stream, times, helvetica)))
    objects[catalog - 1] = b'<< /Type /Catalog /Pages %d 0 R >>' % pages
    objects[pages - 1] = (b'<< /Type /Pages /Count %d /Kids [' % PAGES + b' '.join(b'%d 0 R' % k for k in kids) +
                          b'] >>')
    out = bytearray(b'%PDF-1.4\n')
    offsets = []
    for n, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b'%d 0 obj\n' % n + body + b'\nendobj\n'
    xref = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objects) + 1)
    for offset in offsets:
        out += b'%010d 00000 n \n' % offset
    out += b'trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objects) + 1, catalog, xref)
    with open(path, 'wb') as f:
        f.write(out)


def record(pdf, jsonl, pages, batch=100):
    """The glyph stream of every page, traced a batch of pages at a time."""
    with open(jsonl + '.part', 'w', encoding='utf-8') as f:
        for first in range(1, pages + 1, batch):
            last = min(pages, first + batch - 1)
            done = trace_glyphs.run_tool(['mutool', 'trace', pdf, '%d-%d' % (first, last)], cpu_seconds=600)
            if done.returncode != 0:
                raise SystemExit('mutool trace failed on %s' % pdf)
            traced = trace_glyphs.parse_trace(done.stdout.decode('utf-8', 'replace'))
            for p in traced:
                upright = bool(p['glyphs']) and all(g['r'] == 0 for g in p['glyphs'])
                f.write(json.dumps({'page': p['page'], 'width': p['width'], 'height': p['height'],
                                    'upright': upright}) + '\n')
                for g in p['glyphs']:
                    f.write(json.dumps(g, separators=(',', ':')) + '\n')
    os.replace(jsonl + '.part', jsonl)


def page_count(pdf):
    done = trace_glyphs.run_tool(['mutool', 'info', pdf], cpu_seconds=60)
    for line in done.stdout.decode('utf-8', 'replace').splitlines():
        if line.startswith('Pages:'):
            return int(line.split()[1])
    raise SystemExit('no page count for %s' % pdf)


def main():
    corpus, out = sys.argv[1], sys.argv[2]
    corpus = os.environ.get('PLOTMERE_CORPUS_DIR') or corpus
    os.makedirs(out, exist_ok=True)
    pdf = os.path.join(out, 'text_1000.pdf')
    if not os.path.exists(pdf):
        text_pdf(pdf + '.part')
        os.replace(pdf + '.part', pdf)
    if not os.path.exists(os.path.join(out, 'text_1000.jsonl')):
        record(pdf, os.path.join(out, 'text_1000.jsonl'), PAGES)
    geotopo = os.path.join(corpus, 'pypdf-samples', 'GeoTopo-komprimiert.pdf')
    if not os.path.exists(os.path.join(out, 'geotopo.jsonl')):
        record(geotopo, os.path.join(out, 'geotopo.jsonl'), page_count(geotopo))


if __name__ == '__main__':
    main()
