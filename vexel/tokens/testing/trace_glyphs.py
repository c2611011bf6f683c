#!/usr/bin/python3
"""The recorded glyph streams of the tokenizer's corpus test: what `mutool
trace` shows of every page, one JSON line per glyph, and the oracle words on
which pdftotext and mutool's structured text agree.

    trace_glyphs.py CORPUS_DIR OUT_DIR

Files: the unencrypted corpus files that qpdf checks ok or with warnings
(outside cad/) and the CAD drawings. OUT_DIR/index.tsv lists each file with
its number n;
OUT_DIR/<n>.jsonl holds, per page that mutool traced to its end,

  {"page": p, "width": W, "height": H, "upright": true|false}

and then one line per glyph of that page:

  {"u": [UTF-16 code units], "x", "y": the origin through the trace's
   transform (page space, y down), "w": adv x the length of the first row
   of trm x transform (trm holds the horizontal scaling), "h": the length
   of its second row, "r": the angle of trm x transform in degrees (0
   upright), "q": top-left, top-right and bottom-left corners of the
   glyph over its vertical extent 0 to 1, "o": the index of its text
   element on the page, "c": ARGB colour, "f": the font name, "v": adv as
   mutool prints it (its advance in text space, before Th and size), "n":
   mutool's glyph name, "a": 1 on the glyphs of annotation appearances}

A glyph of several characters (a ligature) is one line with all their code
units. Invisible text (ignore_text) is left out, and so is a stroke_text
that repeats the fill_text before it (fill-and-stroke draws each glyph
once).
A page is upright when it has glyphs and every one has angle 0. mutool
runs the page's content and then each annotation's appearance, and sets the
default colour spaces at the top level before each of them: the glyphs after
the page's second top-level set_default_colorspaces are those of annotations.

OUT_DIR/<n>.oracle.tsv holds, for the upright pages, the pdftotext lines

  line <page> <x0> <y0> <x1> <y1>

and the oracle words, NFKC with ligatures expanded, on which
`pdftotext -bbox-layout` and `mutool draw -F stext` agree (same text, every
box edge within 1 pt):

  word <page> <x0> <y0> <x1> <y1> <text>
"""

import concurrent.futures
import html
import json
import math
import os
import re
import sys
import unicodedata
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'folian', 'cos',
                                'testing'))
from corpus_index import cached_trace, manifest, run_tool  # noqa: E402

TAG = re.compile(r'^\s*<(/?)([a-z_]+)\b(.*?)(/?)>\s*$')
ATTR = re.compile(r'([a-z_]+)="([^"]*)"')
TEXT_EVENTS = {'fill_text', 'stroke_text', 'clip_text', 'clip_stroke_text', 'ignore_text'}
DRAWN = {'fill_text', 'stroke_text'}
# Agreement of the two tools' word boxes, in points.
BOX_REACH = 1.0


def numbers(text):
    return [float(v) for v in text.split()]


def multiply(m, n):
    a, b, c, d, e, f = m
    p, q, r, s, t, u = n
    return [a * p + b * r, a * q + b * s, c * p + d * r, c * q + d * s, e * p + f * r + t, e * q + f * s + u]


def apply(m, x, y):
    return m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]


def argb(space, values):
    v = [min(max(x, 0.0), 1.0) for x in values]
    if len(v) == 1:
        r = g = b = v[0]
    elif len(v) == 3:
        r, g, b = v
    elif len(v) == 4:
        c, m, y, k = v
        r, g, b = (1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k)
    else:
        r = g = b = 0.0
    return 0xFF000000 | (round(r * 255) << 16) | (round(g * 255) << 8) | round(b * 255)


def units(text):
    data = text.encode('utf-16-le')
    return [data[i] | (data[i + 1] << 8) for i in range(0, len(data), 2)]


def parse_trace(output):
    """Pages: (number, width, height, glyphs)."""
    pages = []
    page = None
    event = None
    element_index = -1
    transform = None
    color = 0xFF000000
    span = None
    previous_fill = None
    current = None
    # Top-level set_default_colorspaces seen on the page: past the first,
    # the content is an annotation's.
    defaults = 0
    for line in output.splitlines():
        m = TAG.match(line)
        if not m:
            continue
        closing, name, rest, _ = m.groups()
        attrs = dict((k, html.unescape(v)) for k, v in ATTR.findall(rest))
        if name == 'page' and not closing:
            box = numbers(attrs.get('mediabox', '0 0 612 792'))
            page = {'page': int(attrs['number']), 'width': box[2] - box[0], 'height': box[3] - box[1], 'glyphs': [],
                    'ended': False}
            element_index = -1
            previous_fill = None
            defaults = 0
        elif name == 'page' and closing:
            if page is not None:
                page['ended'] = True
                pages.append(page)
            page = None
        elif page is None:
            continue
        elif name == 'set_default_colorspaces' and not line.startswith(' '):
            defaults += 1
        elif name in TEXT_EVENTS and not closing:
            element_index += 1
            event = name
            transform = numbers(attrs.get('transform', '1 0 0 1 0 0'))
            color = argb(attrs.get('colorspace', ''), numbers(attrs.get('color', '0')))
            current = []
        elif name in TEXT_EVENTS and closing:
            if event in DRAWN and current is not None:
                key = [(g['u'], g['x'], g['y']) for g in current]
                repeat = event == 'stroke_text' and previous_fill == key
                if not repeat:
                    page['glyphs'].extend(current)
                previous_fill = key if event == 'fill_text' else None
            else:
                previous_fill = None
            event = None
            current = None
        elif name == 'span' and not closing and event is not None:
            trm = numbers(attrs.get('trm', '1 0 0 1'))
            span = {'font': attrs.get('font', ''), 'trm': trm}
        elif name == 'g' and event is not None and span is not None and current is not None:
            text = attrs.get('unicode', '')
            if not text:
                continue
            # A glyph of several characters (a ligature) comes as one <g> with
            # the glyph and one more <g> without a glyph per further character.
            if 'glyph' not in attrs and current:
                current[-1]['u'] += units(text)
                continue
            gx, gy, adv = float(attrs['x']), float(attrs['y']), float(attrs.get('adv', '0'))
            a, b, c, d = span['trm']
            x, y = apply(transform, gx, gy)
            lin = transform[:4] + [0, 0]
            ux, uy = apply(lin, adv * a, adv * b)
            vx, vy = apply(lin, c, d)
            full = multiply([a, b, c, d, 0, 0], lin)
            angle = round(math.degrees(math.atan2(-full[1], full[0]))) % 360
            # The lengths of the rows, not |a| and |d|: a turned trm (text
            # set upright by a turned transform) has a = d = 0.
            glyph = {
                'u': units(text), 'x': x, 'y': y, 'w': adv * math.hypot(full[0], full[1]),
                'h': math.hypot(full[2], full[3]), 'r': angle,
                'q': [x + vx, y + vy, x + ux + vx, y + uy + vy, x, y], 'o': element_index, 'c': color,
                'f': span['font'], 'v': adv, 'n': attrs.get('glyph', '')}
            if defaults > 1:
                glyph['a'] = 1
            current.append(glyph)
    return [p for p in pages if p['ended']]


def normalise(text):
    return unicodedata.normalize('NFKC', text)


XHTML = '{http://www.w3.org/1999/xhtml}'


def pdftotext_page_words(page):
    """Words and lines of one page element of `pdftotext -bbox-layout`."""
    ns = {'h': XHTML[1:-1]}
    words, lines = [], []
    for line in page.iter(XHTML + 'line'):
        lines.append([float(line.get(k)) for k in ('xMin', 'yMin', 'xMax', 'yMax')])
        for word in line.findall('h:word', ns):
            box = [float(word.get(k)) for k in ('xMin', 'yMin', 'xMax', 'yMax')]
            words.append((normalise(word.text or ''), box))
    return words, lines


def pdftotext_words(path, page):
    done = run_tool(['pdftotext', '-bbox-layout', '-f', str(page), '-l', str(page), path, '-'], cpu_seconds=60)
    if done.returncode != 0:
        return None, None
    return pdftotext_page_words(ET.fromstring(re.sub(rb'<!DOCTYPE[^>]*>', b'', done.stdout)))


def stext_words(path, page):
    done = run_tool(['mutool', 'draw', '-F', 'stext', '-o', '-', path, str(page)], cpu_seconds=60)
    if done.returncode != 0:
        return None
    return stext_page_words(ET.fromstring(done.stdout))


def file_words(path, pages):
    """Both tools' words of the given pages (ascending) from one run of each
    over the file: {page: ((words, lines), stext words)}. Either run that
    fails, runs out of time or does not give one page element per page asked
    gives None, and the pages are then read one at a time as before, so that
    a page that stops a tool costs only its own words."""
    try:
        first, last = pages[0], pages[-1]
        done = run_tool(['pdftotext', '-bbox-layout', '-f', str(first), '-l', str(last), path, '-'],
                        cpu_seconds=60)
        if done.returncode != 0:
            return None
        found = list(ET.fromstring(re.sub(rb'<!DOCTYPE[^>]*>', b'', done.stdout)).iter(XHTML + 'page'))
        if len(found) != last - first + 1:
            return None
        text = {n: pdftotext_page_words(found[n - first]) for n in pages}
        done = run_tool(['mutool', 'draw', '-F', 'stext', '-o', '-', path, ','.join(str(n) for n in pages)],
                        cpu_seconds=60)
        if done.returncode != 0:
            return None
        found = ET.fromstring(done.stdout).findall('page')
        if len(found) != len(pages):
            return None
        return {n: (text[n], stext_page_words(element)) for n, element in zip(pages, found)}
    except Exception:  # noqa: BLE001 - read page by page instead
        return None


def stext_page_words(page):
    """Words of one page element of `mutool draw -F stext`."""
    words = []
    for line in page.iter('line'):
        text, box = '', None

        def flush():
            if text.strip():
                words.append((normalise(text), box))

        for char in line.iter('char'):
            c = char.get('c', '')
            q = numbers(char.get('quad'))
            xs, ys = q[0::2], q[1::2]
            if c.isspace():
                flush()
                text, box = '', None
                continue
            text += c
            b = [min(xs), min(ys), max(xs), max(ys)]
            box = b if box is None else [min(box[0], b[0]), min(box[1], b[1]), max(box[2], b[2]), max(box[3], b[3])]
        flush()
    return words


def agreed(left, right):
    index = {}
    for text, box in right:
        index.setdefault(text, []).append(box)
    out = []
    for text, box in left:
        for other in index.get(text, []):
            if all(abs(a - b) <= BOX_REACH for a, b in zip(box, other)):
                out.append((text, box))
                break
    return out


def record(corpus, relative, number, out):
    path = os.path.join(corpus, relative)
    done = cached_trace(path, 120)
    if done is None:
        try:
            ran = run_tool(['mutool', 'trace', path], cpu_seconds=120)
        except Exception:  # noqa: BLE001 - a tool that failed records nothing
            return None
        done = ran.returncode, ran.stdout
    if done[0] != 0:
        return None
    pages = parse_trace(done[1].decode('utf-8', 'replace'))
    upright = [bool(p['glyphs']) and all(g['r'] == 0 for g in p['glyphs']) for p in pages]
    # One run of each tool over the file, not two children per page.
    wanted = sorted(set(p['page'] for p, up in zip(pages, upright) if up))
    both = file_words(path, wanted) if wanted else None
    oracle = []
    with open(os.path.join(out, '%d.jsonl' % number), 'w', encoding='utf-8') as f:
        for p, up in zip(pages, upright):
            f.write(json.dumps({'page': p['page'], 'width': p['width'], 'height': p['height'],
                                'upright': up}) + '\n')
            for g in p['glyphs']:
                f.write(json.dumps(g, separators=(',', ':')) + '\n')
            if not up:
                continue
            if both is not None:
                (words, lines), stext = both[p['page']]
            else:
                try:
                    words, lines = pdftotext_words(path, p['page'])
                    stext = stext_words(path, p['page'])
                except Exception:  # noqa: BLE001 - no oracle for this page
                    continue
            if words is None or stext is None:
                continue
            for box in lines:
                oracle.append('line\t%d\t%.3f\t%.3f\t%.3f\t%.3f' % (p['page'], *box))
            for text, box in agreed(words, stext):
                oracle.append('word\t%d\t%.3f\t%.3f\t%.3f\t%.3f\t%s' % (p['page'], *box, text))
    with open(os.path.join(out, '%d.oracle.tsv' % number), 'w', encoding='utf-8') as f:
        for row in oracle:
            f.write(row + '\n')
    return relative


def main():
    corpus, out = sys.argv[1], sys.argv[2]
    corpus = os.environ.get('PLOTMERE_CORPUS_DIR') or corpus
    os.makedirs(out, exist_ok=True)
    files = [row['file'] for row in manifest(corpus, checks=('ok', 'warnings'), encrypted='no')
             if not row['file'].startswith('cad/')]
    cad = os.path.join(corpus, 'cad')
    files += sorted('cad/' + name for name in os.listdir(cad) if name.endswith('.pdf'))
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        done = list(pool.map(lambda item: record(corpus, item[1], item[0], out), enumerate(files)))
    with open(os.path.join(out, 'index.tsv'), 'w', encoding='utf-8') as index:
        for n, relative in enumerate(done):
            if relative:
                index.write('%s\t%d\n' % (relative, n))


if __name__ == '__main__':
    main()
