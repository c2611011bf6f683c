#!/usr/bin/python3
"""Compares the tokens of replayed glyph streams with the oracle words and
lines that trace_glyphs.py recorded.

    compare_tokens.py STREAM_DIR TOKENS_TSV MISSES_TSV [--page-content]
    compare_tokens.py --self-test

TOKENS_TSV, one token a line: mode, file, page, left, top, right, bottom,
the characters' x positions joined by ",", and the text (tabs and newlines
as spaces), the x positions one per UTF-16 code unit as the token keeps
them. A token splits at its spaces (before NFKC) into words; a word's box
runs from its first character's x to the next character's x (the token's
right for the last word), and over the token's top and bottom.

Words: an oracle word is matched by a token word of equal text (NFKC; the
soft hyphen, U+2010, U+2012, U+2013 and U+2212 read as '-', as the
tokenizer writes them) whose box overlaps the oracle box by at least 80 %
in x and 50 % in y, each of the shorter extent (the tools' boxes run over
the font's ascent and descent, which for math and symbol fonts is twice the
glyph height). Oracle words over which the stream holds no glyph
are invisible text, which the drawer does not draw: they are counted apart
and not judged. With --page-content, so are the oracle words over which the
stream holds only glyphs of annotation appearances (for tokens of a drawer
that draws the page's content alone).
Lines: a token (with a non-blank character, on a page with oracle words,
overlapping some pdftotext line) agrees when one pdftotext line holds it,
give or take a point and a fifth of its height.

Prints one JSON object: per mode the oracle words, the matched words, the
tokens judged and those within one line, and the misses by reason class.
MISSES_TSV gets every miss of mode 0: file, page, oracle word, our words
over its box, and the reason class.
"""

import collections
import json
import os
import sys
import unicodedata

CURRENCY = set('$\u00a2\u00a3\u00a4\u00a5') | {chr(c) for c in range(0x20A0, 0x20B6)}
CLASSES = ['space threshold', 'overprint', 'dot leader', 'number split', 'currency', 'vertical line', 'column gap',
           'script run', 'width repair']


HYPHENS = str.maketrans({'\u00ad': '-', '\u2010': '-', '\u2012': '-', '\u2013': '-', '\u2212': '-'})


def nfkc(text):
    return unicodedata.normalize('NFKC', text).translate(HYPHENS)


def overlap(a0, a1, b0, b1):
    return max(0.0, min(a1, b1) - max(a0, b0))


def share(a0, a1, b0, b1):
    """The overlap of two extents as a share of the shorter one: the tools'
    word boxes run over the font's whole ascent and descent, ours over the
    glyph height."""
    return overlap(a0, a1, b0, b1) / max(min(a1 - a0, b1 - b0), 1e-6)


def read_oracle(stream_dir):
    index = {}
    with open(os.path.join(stream_dir, 'index.tsv'), encoding='utf-8') as f:
        for line in f:
            name, n = line.rstrip('\n').split('\t')
            index[name] = n
    words = collections.defaultdict(list)
    lines = collections.defaultdict(list)
    for name, n in index.items():
        path = os.path.join(stream_dir, n + '.oracle.tsv')
        if not os.path.exists(path):
            continue
        with open(path, encoding='utf-8') as f:
            for row in f:
                cells = row.rstrip('\n').split('\t')
                page = int(cells[1])
                box = [float(v) for v in cells[2:6]]
                if cells[0] == 'word':
                    words[(name, page)].append((nfkc(cells[6]), box))
                else:
                    lines[(name, page)].append(box)
    return index, words, lines


def read_glyphs(stream_dir, n, page):
    out = []
    current = None
    with open(os.path.join(stream_dir, n + '.jsonl'), encoding='utf-8') as f:
        for row in f:
            o = json.loads(row)
            if 'page' in o:
                current = o['page']
                continue
            if current == page:
                out.append(o)
    return out


def blank(c):
    return c == ' ' or nfkc(c).isspace()


def token_words(row):
    """The words of a token. The text is split before NFKC, which may turn
    one character (a ligature) into several, and the x positions are the
    token's, one per UTF-16 code unit (two for a character beyond U+FFFF)."""
    left, top, right, bottom = row['left'], row['top'], row['right'], row['bottom']
    text, xs = row['text'], row['xs']
    unit = [0]
    for c in text:
        unit.append(unit[-1] + (2 if ord(c) > 0xFFFF else 1))

    def x_at(i, otherwise):
        return xs[unit[i]] if unit[i] < len(xs) else otherwise

    words = []
    i = 0
    while i < len(text):
        if blank(text[i]):
            i += 1
            continue
        j = i
        while j < len(text) and not blank(text[j]):
            j += 1
        x0 = x_at(i, left)
        x1 = x_at(j, right)
        words.append((nfkc(text[i:j]), x0, max(x1, x0), top, bottom))
        i = j
    return words


def drawn_over(glyphs, inside):
    """Whether a later glyph of another code covers at least half of the
    narrower of it and one of the word's glyphs, and half of the lower of
    the two heights: the overlap scan takes such a glyph as drawn over the
    earlier one (a replaced or composed character, or text set aside)."""
    for i in inside:
        a = glyphs[i]
        for b in glyphs[i + 1:]:
            if b['u'] == a['u'] or b['w'] <= 0 or a['w'] <= 0:
                continue
            if overlap(a['x'], a['x'] + a['w'], b['x'], b['x'] + b['w']) >= 0.5 * min(a['w'], b['w']) and \
                    overlap(a['y'] - a['h'], a['y'], b['y'] - b['h'], b['y']) >= 0.5 * min(a['h'], b['h']):
                return True
    return False


def stacked_over(glyphs, box, inside):
    """Whether glyphs on another baseline stand over the box's x range
    within a glyph height of it: a subscript under a superscript."""
    h = max(g['h'] for g in inside)
    bases = [g['y'] for g in inside]
    return any(overlap(box[0], box[2], g['x'], g['x'] + g['w']) > 0 and box[1] - h <= g['y'] <= box[3] + h and
               all(abs(g['y'] - b) > 0.3 * h for b in bases) for g in glyphs)


def classify(oracle, box, ours, band, inside, covered, stacked):
    """The reason class of a miss, or 'unclassified'. ours: our words over
    the oracle box; band: our words of the same line; inside: the recorded
    glyphs over the box; covered: whether a later glyph is drawn over one
    of them; stacked: whether scripts stand over or under them."""
    seen = set()
    for g in inside:
        key = (tuple(g['u']), round(g['x']), round(g['y']))
        if key in seen:
            return 'overprint'
        seen.add(key)
    if covered:
        return 'overprint'
    texts = [w[0] for w in ours]
    joined = ''.join(texts)
    if set(oracle) <= set('.\u2026') or '...' in oracle or any('...' in t for t in texts):
        return 'dot leader'
    if any(c in CURRENCY for c in oracle):
        return 'currency'
    if any(c.isdigit() for c in oracle) and (joined == oracle or any(oracle in t for t in texts)):
        return 'number split'
    bases = {round(g['y'], 0) for g in inside}
    sizes = {round(g['h'], 0) for g in inside}
    if len(bases) > 1 or len(sizes) > 1 or stacked:
        return 'script run'
    # Smaller glyphs joined into a token of a taller line: a raised or
    # lowered run.
    if ours and max(g['h'] for g in inside) < 0.85 * min(w[4] - w[3] for w in ours):
        return 'script run'
    if oracle in texts or oracle in [w[0] for w in band]:
        return 'width repair'
    if joined == oracle or any(oracle in t for t in texts) or any(t and t in oracle for t in texts):
        return 'space threshold'
    return 'unclassified'


def self_test():
    """The word splitting and the miss classes on small hand-made cases."""
    # "di\ufb00er X": the ligature is one character with one x position;
    # "\U0001d45d b": the italic p takes two UTF-16 units and two positions.
    row = {'left': 0.0, 'top': 0.0, 'right': 60.0, 'bottom': 10.0, 'text': 'di\ufb00er X',
           'xs': [0.0, 5.0, 8.0, 16.0, 21.0, 26.0, 30.0]}
    assert token_words(row) == [('differ', 0.0, 26.0, 0.0, 10.0), ('X', 30.0, 60.0, 0.0, 10.0)], token_words(row)
    row = {'left': 0.0, 'top': 0.0, 'right': 20.0, 'bottom': 10.0, 'text': '\U0001d45d b',
           'xs': [0.0, 0.0, 6.0, 9.0]}
    assert token_words(row) == [('p', 0.0, 6.0, 0.0, 10.0), ('b', 9.0, 20.0, 0.0, 10.0)], token_words(row)
    row = {'left': 0.0, 'top': 0.0, 'right': 20.0, 'bottom': 10.0, 'text': 'a\u00a0b', 'xs': [0.0, 5.0, 8.0]}
    assert [w[0] for w in token_words(row)] == ['a', 'b']

    def glyph(c, x, y, w, h):
        return {'u': [ord(c)], 'x': x, 'y': y, 'w': w, 'h': h}
    # A kerned apostrophe under most of the next letter; "AV" kerned by a
    # fifth of a letter is not drawn over.
    quote = [glyph('u', 437.84, 322, 6.97, 12), glyph('\u2019', 444.82, 322, 2.39, 12), glyph('A', 445.57, 322, 8.11, 12)]
    assert drawn_over(quote, [1])
    kerned = [glyph('A', 100, 322, 8, 12), glyph('V', 106.5, 322, 8, 12)]
    assert not drawn_over(kerned, [0])
    # R with a superscript + over a subscript 0 at the same x; a 0 with
    # nothing over it.
    box = [351.86, 328.10, 356.10, 336.07]
    scripts = [glyph('R', 343.98, 330.95, 7.8, 10.9), glyph('+', 351.86, 326.36, 6.58, 7.97),
               glyph('0', 351.86, 334.07, 4.23, 7.97)]
    assert stacked_over(scripts, box, [scripts[2]])
    assert not stacked_over([scripts[0], scripts[2]], box, [scripts[2]])
    print('ok')


def main():
    if sys.argv[1:] == ['--self-test']:
        self_test()
        return
    stream_dir, tokens_tsv, misses_tsv = sys.argv[1:4]
    page_content = sys.argv[4:] == ['--page-content']
    index, oracle_words, oracle_lines = read_oracle(stream_dir)
    tokens = collections.defaultdict(list)
    with open(tokens_tsv, encoding='utf-8') as f:
        for line in f:
            cells = line.rstrip('\n').split('\t')
            if len(cells) < 8:
                continue
            mode, name, page = cells[0], cells[1], int(cells[2])
            left, top, right, bottom = (float(v) for v in cells[3:7])
            xs = [float(v) for v in cells[7].split(',') if v]
            text = '\t'.join(cells[8:]) if len(cells) > 8 else ''
            tokens[(mode, name, page)].append({'left': left, 'top': top, 'right': right, 'bottom': bottom,
                                               'xs': xs, 'text': text})
    result = {}
    misses = []
    for mode in ('0', '1'):
        stats = {'oracle_words': 0, 'invisible_words': 0, 'annotation_words': 0, 'matched_words': 0, 'tokens': 0,
                 'tokens_in_line': 0,
                 'classes': collections.Counter()}
        for (name, page), words in sorted(oracle_words.items()):
            rows = tokens.get((mode, name, page), [])
            ours = [w for row in rows for w in token_words(row)]
            glyphs = None
            for text, box in words:
                if glyphs is None:
                    glyphs = read_glyphs(stream_dir, index[name], page)
                within = [i for i, g in enumerate(glyphs) if box[0] - 1 <= g['x'] <= box[2] + 1 and
                          box[1] - 1 <= g['y'] <= box[3] + 2]
                inside = [glyphs[i] for i in within]
                if not inside:
                    stats['invisible_words'] += 1
                    continue
                if page_content and all(g.get('a') for g in inside):
                    stats['annotation_words'] += 1
                    continue
                stats['oracle_words'] += 1
                hit = any(w[0] == text and share(box[0], box[2], w[1], w[2]) >= 0.8 and
                          share(box[1], box[3], w[3], w[4]) >= 0.5 for w in ours)
                if hit:
                    stats['matched_words'] += 1
                    continue
                band = [w for w in ours if share(box[1], box[3], w[3], w[4]) >= 0.5]
                near = [w for w in band if overlap(box[0], box[2], w[1], w[2]) > 0]
                reason = classify(text, box, near, band, inside, drawn_over(glyphs, within),
                                  stacked_over(glyphs, box, inside))
                stats['classes'][reason] += 1
                if mode == '0':
                    misses.append((name, page, text, ' '.join(w[0] for w in near), reason))
            lines = oracle_lines.get((name, page), [])
            for row in rows:
                if not row['text'].strip():
                    continue
                h = row['bottom'] - row['top']
                middle = (row['top'] + row['bottom']) / 2
                touching = [b for b in lines if b[1] <= middle <= b[3] and overlap(b[0], b[2], row['left'],
                                                                                   row['right']) > 0]
                if not touching:
                    continue
                stats['tokens'] += 1
                slack = 1.0 + 0.2 * max(h, 0)
                if any(b[0] - slack <= row['left'] and row['right'] <= b[2] + slack for b in touching):
                    stats['tokens_in_line'] += 1
        stats['classes'] = dict(stats['classes'])
        result['mode' + mode] = stats
    with open(misses_tsv, 'w', encoding='utf-8') as f:
        f.write('file\tpage\toracle word\tour words\treason\n')
        for row in misses:
            f.write('%s\t%d\t%s\t%s\t%s\n' % row)
    print(json.dumps(result, sort_keys=True))


if __name__ == '__main__':
    main()
