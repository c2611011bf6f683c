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

import bisect
import collections
import json
import math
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


def read_pages(stream_dir, n):
    """The glyphs of every page of one recorded stream, by page number, in
    stream order (read once per file: the pages are judged file by file)."""
    pages = collections.defaultdict(list)
    current = None
    with open(os.path.join(stream_dir, n + '.jsonl'), encoding='utf-8') as f:
        for row in f:
            o = json.loads(row)
            if 'page' in o:
                current = o['page']
                continue
            if current is not None:
                pages[current].append(o)
    return pages


class PageGlyphs:
    """One page's recorded glyphs, with what the judging asks of them per
    oracle word, worked out once for both modes."""

    def __init__(self, glyphs):
        self.glyphs = glyphs
        xs = [g['x'] for g in glyphs]
        # Sorted by x for the look-ups by extent. A page with a position or
        # width that is not finite (or a width so small that half of it is
        # nothing) is scanned whole, as the look-ups could miss a glyph there.
        self.order = None
        if all(math.isfinite(x) and math.isfinite(g['w']) and not 0 < g['w'] < 1e-300 for x, g in zip(xs, glyphs)):
            self.order = sorted(range(len(glyphs)), key=lambda i: xs[i])
            self.xs = [xs[i] for i in self.order]
            self.widest = max([0.0] + [g['w'] for g in glyphs])
        self.words = {}

    def within(self, box):
        """The indices, in stream order, of the glyphs whose origin lies in
        the box widened by a point (two below, for descenders)."""
        glyphs = self.glyphs
        if self.order is None:
            return [i for i, g in enumerate(glyphs) if box[0] - 1 <= g['x'] <= box[2] + 1 and
                    box[1] - 1 <= g['y'] <= box[3] + 2]
        lo = bisect.bisect_left(self.xs, box[0] - 1)
        hi = bisect.bisect_right(self.xs, box[2] + 1)
        return sorted(i for i in self.order[lo:hi] if box[1] - 1 <= glyphs[i]['y'] <= box[3] + 2)

    def near(self, x0, x1):
        """Every glyph whose extent may overlap x0 to x1 (a point of slack
        at both ends)."""
        if self.order is None:
            return range(len(self.glyphs))
        lo = bisect.bisect_left(self.xs, x0 - self.widest - 1)
        hi = bisect.bisect_right(self.xs, x1 + 1)
        return self.order[lo:hi]

    def word(self, k, box):
        """For oracle word k: its glyph indices and glyphs."""
        if k not in self.words:
            within = self.within(box)
            self.words[k] = [within, [self.glyphs[i] for i in within], None]
        return self.words[k]

    def miss_facts(self, k, box):
        """For oracle word k, which has missed: whether a later glyph is
        drawn over one of its glyphs, and whether scripts stand over or
        under them."""
        entry = self.word(k, box)
        if entry[2] is None:
            entry[2] = (drawn_over(self.glyphs, entry[0], self.near),
                        stacked_over(self.glyphs, box, entry[1], self.near))
        return entry[2]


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


def drawn_over(glyphs, inside, near=None):
    """Whether a later glyph of another code covers at least half of the
    narrower of it and one of the word's glyphs, and half of the lower of
    the two heights: the overlap scan takes such a glyph as drawn over the
    earlier one (a replaced or composed character, or text set aside).
    near(x0, x1), when given, names (in any order) every glyph that may
    overlap the extent x0 to x1."""
    for i in inside:
        a = glyphs[i]
        later = range(i + 1, len(glyphs)) if near is None else \
            [j for j in near(a['x'], a['x'] + a['w']) if j > i]
        for j in later:
            b = glyphs[j]
            if b['u'] == a['u'] or b['w'] <= 0 or a['w'] <= 0:
                continue
            if overlap(a['x'], a['x'] + a['w'], b['x'], b['x'] + b['w']) >= 0.5 * min(a['w'], b['w']) and \
                    overlap(a['y'] - a['h'], a['y'], b['y'] - b['h'], b['y']) >= 0.5 * min(a['h'], b['h']):
                return True
    return False


def stacked_over(glyphs, box, inside, near=None):
    """Whether glyphs on another baseline stand over the box's x range
    within a glyph height of it: a subscript under a superscript. near as
    for drawn_over."""
    h = max(g['h'] for g in inside)
    bases = [g['y'] for g in inside]
    candidates = glyphs if near is None else (glyphs[j] for j in near(box[0], box[2]))
    return any(overlap(box[0], box[2], g['x'], g['x'] + g['w']) > 0 and box[1] - h <= g['y'] <= box[3] + h and
               all(abs(g['y'] - b) > 0.3 * h for b in bases) for g in candidates)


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
    # The look-ups by extent find what the whole scans find, and a page
    # with a width that is not finite is scanned whole.
    assert drawn_over(quote, [1], PageGlyphs(quote).near)
    assert not drawn_over(kerned, [0], PageGlyphs(kerned).near)
    assert stacked_over(scripts, box, [scripts[2]], PageGlyphs(scripts).near)
    assert PageGlyphs(scripts).within(box) == [2]
    odd = PageGlyphs(quote + [glyph('x', 0, 0, float('nan'), 12)])
    assert odd.order is None and odd.within([437, 310, 446, 322]) == [0, 1, 2]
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
    stats = {mode: {'oracle_words': 0, 'invisible_words': 0, 'annotation_words': 0, 'matched_words': 0,
                    'tokens': 0, 'tokens_in_line': 0, 'classes': collections.Counter()} for mode in ('0', '1')}
    misses = []
    # Page by page, both modes on each: the recorded glyphs and what is
    # asked of them are the same for both, and each file's stream is read
    # once, for its pages in a row.
    file_name, file_pages = None, None
    for (name, page), words in sorted(oracle_words.items()):
        if file_name != name:
            file_name, file_pages = name, read_pages(stream_dir, index[name])
        facts = PageGlyphs(file_pages.get(page, []))
        lines = oracle_lines.get((name, page), [])
        for mode in ('0', '1'):
            tally = stats[mode]
            rows = tokens.get((mode, name, page), [])
            ours = [w for row in rows for w in token_words(row)]
            ours_by_text = collections.defaultdict(list)
            for w in ours:
                ours_by_text[w[0]].append(w)
            for k, (text, box) in enumerate(words):
                inside = facts.word(k, box)[1]
                if not inside:
                    tally['invisible_words'] += 1
                    continue
                if page_content and all(g.get('a') for g in inside):
                    tally['annotation_words'] += 1
                    continue
                tally['oracle_words'] += 1
                hit = any(share(box[0], box[2], w[1], w[2]) >= 0.8 and share(box[1], box[3], w[3], w[4]) >= 0.5
                          for w in ours_by_text.get(text, ()))
                if hit:
                    tally['matched_words'] += 1
                    continue
                band = [w for w in ours if share(box[1], box[3], w[3], w[4]) >= 0.5]
                near = [w for w in band if overlap(box[0], box[2], w[1], w[2]) > 0]
                covered, stacked = facts.miss_facts(k, box)
                reason = classify(text, box, near, band, inside, covered, stacked)
                tally['classes'][reason] += 1
                if mode == '0':
                    misses.append((name, page, text, ' '.join(w[0] for w in near), reason))
            for row in rows:
                if not row['text'].strip():
                    continue
                h = row['bottom'] - row['top']
                middle = (row['top'] + row['bottom']) / 2
                touching = [b for b in lines if b[1] <= middle <= b[3] and overlap(b[0], b[2], row['left'],
                                                                                   row['right']) > 0]
                if not touching:
                    continue
                tally['tokens'] += 1
                slack = 1.0 + 0.2 * max(h, 0)
                if any(b[0] - slack <= row['left'] and row['right'] <= b[2] + slack for b in touching):
                    tally['tokens_in_line'] += 1
    result = {}
    for mode in ('0', '1'):
        stats[mode]['classes'] = dict(stats[mode]['classes'])
        result['mode' + mode] = stats[mode]
    with open(misses_tsv, 'w', encoding='utf-8') as f:
        f.write('file\tpage\toracle word\tour words\treason\n')
        for row in misses:
            f.write('%s\t%d\t%s\t%s\t%s\n' % row)
    print(json.dumps(result, sort_keys=True))


if __name__ == '__main__':
    main()
