#!/usr/bin/python3
"""Writes what `mutool trace` paints on every page of every corpus file that
qpdf checks as ok or with warnings, for the matrix comparison of the
content reader's corpus test. One file per PDF (its path with / as __,
then .tr), lines

  page <n> <x0> <y0> <x1> <y1>
        the page's bounds as mutool trace gives them (mediabox=); n
        counts from 1
  box <rotate> <mx0> <my0> <mx1> <my1> <cx0> <cy0> <cx1> <cy1>
        /Rotate, MediaBox and CropBox with what the page inherits
        (pikepdf); no MediaBox is the Letter box mutool then draws on, no
        CropBox the MediaBox, no /Rotate 0
  <depth> <event> [<a> <b> <c> <d> <e> <f>]
        each painting event of that page in order, with the transform=
        mutool prints; depth is the nesting of clips, groups, masks and
        tiles (the indentation of the trace); pop_clip, group, tile,
        clip_mask (a soft mask, whose own content runs to end_clip_mask;
        what it masks follows) and end_clip_mask carry no transform
  annots <count>
        the entries of the page's /Annots (pikepdf)
  form <name> <a> <b> <c> <d> <e> <f>
        a form XObject of the page's resources by its name (hex of the
        bytes), with its /Matrix (pikepdf)
  tiling
        the page's resources hold a tiling pattern (pikepdf)
  type3
        the page's resources hold a Type 3 font (pikepdf)
  end <n>
        the trace of page n ended; a page without it failed in mutool

Files that mutool cannot open (or whose password none of passwords.tsv
opens) get no file. Usage: trace_transforms.py CORPUS_DIR OUT_DIR
"""

import multiprocessing
import os
import re
import sys
from decimal import Decimal

import pikepdf

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'cos', 'testing'))
from corpus_index import cached_trace, manifest, passwords, run_tool  # noqa: E402

PAINTING = {
    'fill_path', 'stroke_path', 'clip_path', 'clip_stroke_path', 'fill_text', 'stroke_text', 'clip_text',
    'clip_stroke_text', 'ignore_text', 'fill_image', 'fill_image_mask', 'clip_image_mask', 'fill_shade'
}
STRUCTURE = {'pop_clip', 'group', 'tile', 'clip_mask'}
TAG = re.compile(r'^( *)<([a-z_]+)\b(.*)$')
TRANSFORM = re.compile(r'transform="([^"]*)"')
LETTER = [0.0, 0.0, 612.0, 792.0]


def run(args):
    return run_tool(args, cpu_seconds=120)


def trace(argv):
    cached = cached_trace(argv[0], 120) if len(argv) == 1 else None
    out = (cached[1] if cached else run(['mutool', 'trace'] + argv).stdout).decode('utf-8', 'replace')
    lines = []
    page = None
    for line in out.split('\n'):
        if line.lstrip().startswith('</clip_mask>'):
            # The soft mask's own content ends; what it masks follows.
            lines.append('%d end_clip_mask' % ((len(line) - len(line.lstrip())) // 4))
            continue
        m = TAG.match(line)
        if not m:
            if line.startswith('</page>') and page is not None:
                lines.append('end %d' % page)
                page = None
            continue
        indent, tag, rest = m.groups()
        if tag == 'page' and not indent:
            number = re.search(r'number="(\d+)"', rest)
            page = int(number.group(1)) if number else None
            bounds = re.search(r'mediabox="([^"]*)"', rest)
            lines.append('#page %s %s' % (page, bounds.group(1) if bounds else ''))
        elif tag in PAINTING or tag in STRUCTURE:
            t = TRANSFORM.search(rest)
            lines.append('%d %s%s' % (len(indent) // 4, tag, ' ' + t.group(1) if t and tag in PAINTING else ''))
    return lines


def resources(path, password):
    """The boxes, annotations, forms, tiling patterns and Type 3 fonts of each
    page, by number."""
    result = {}
    try:
        pdf = pikepdf.open(path, password=password or '')
    except Exception:  # noqa: BLE001 - no resource lines for a file pikepdf cannot open
        return result
    with pdf:
        for number, page in enumerate(pdf.pages, 1):
            lines = []
            try:
                def rect(key, fallback):
                    value = page.obj.get(key)
                    if isinstance(value, pikepdf.Array) and len(value) == 4:
                        return [float(v) for v in value]
                    return fallback
                media = rect('/MediaBox', LETTER)
                rotate = page.obj.get('/Rotate')
                lines.append('box %d %s' % (int(rotate) if isinstance(rotate, (int, Decimal)) else 0,
                                            ' '.join(repr(v) for v in media + rect('/CropBox', media))))
                annots = page.obj.get('/Annots')
                lines.append('annots %d' % (len(annots) if isinstance(annots, pikepdf.Array) else 0))
                res = page.obj.get('/Resources')
                xobjects = res.get('/XObject') if isinstance(res, pikepdf.Dictionary) else None
                if isinstance(xobjects, pikepdf.Dictionary):
                    for key in xobjects.keys():
                        x = xobjects.get(key)
                        if isinstance(x, pikepdf.Stream) and x.get('/Subtype') == '/Form':
                            m = x.get('/Matrix')
                            m = [float(v) for v in m] if isinstance(m, pikepdf.Array) and len(m) == 6 else [1, 0, 0, 1, 0, 0]
                            name = key[1:].encode('latin-1', 'replace').hex()
                            lines.append('form %s %s' % (name, ' '.join(repr(v) for v in m)))
                patterns = res.get('/Pattern') if isinstance(res, pikepdf.Dictionary) else None
                if isinstance(patterns, pikepdf.Dictionary) and any(
                        isinstance(patterns.get(k), pikepdf.Stream) and patterns.get(k).get('/PatternType') == 1
                        for k in patterns.keys()):
                    lines.append('tiling')
                fonts = res.get('/Font') if isinstance(res, pikepdf.Dictionary) else None
                if isinstance(fonts, pikepdf.Dictionary) and any(
                        isinstance(fonts.get(k), pikepdf.Dictionary) and fonts.get(k).get('/Subtype') == '/Type3'
                        for k in fonts.keys()):
                    lines.append('type3')
            except Exception:  # noqa: BLE001 - a damaged page keeps what was read
                pass
            result[number] = lines
    return result


def one(job):
    corpus, out, rel, secrets = job
    path = os.path.join(corpus, rel)
    for password in [None] + secrets:
        argv = ([] if password is None else ['-p', password]) + [path]
        try:
            lines = trace(argv)
        except Exception:  # noqa: BLE001 - a file mutool chokes on has no trace
            continue
        if not lines:
            continue
        extra = resources(path, password)
        text = []
        for line in lines:
            if line.startswith('#page '):
                number = line.split()[1]
                text.append(line[1:])
                text += extra.get(int(number), []) if number.isdigit() else []
            else:
                text.append(line)
        with open(os.path.join(out, rel.replace('/', '__') + '.tr'), 'w', encoding='ascii') as f:
            f.write('\n'.join(text) + '\n')
        return




def main():
    corpus, out = sys.argv[1], sys.argv[2]
    # The corpus tests read the same folder: the given one unless the
    # environment names another.
    corpus = os.environ.get("PLOTMERE_CORPUS_DIR") or corpus
    os.makedirs(out, exist_ok=True)
    secrets = passwords(corpus)
    jobs = [(corpus, out, row['file'], secrets.get(row['file'], []))
            for row in manifest(corpus, checks=('ok', 'warnings'))]
    with multiprocessing.Pool(min(4, os.cpu_count() or 1)) as pool:
        pool.map(one, jobs, chunksize=1)
    return 0


if __name__ == '__main__':
    sys.exit(main())
