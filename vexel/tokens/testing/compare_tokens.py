#!/usr/bin/python3
"""Compares the tokens of replayed glyph streams with the oracle words and
lines that trace_glyphs.py recorded.

    compare_tokens.py STREAM_DIR TOKENS_TSV MISSES_TSV

TOKENS_TSV, one token a line: mode, file, page, left, top, right, bottom,
the characters' x positions joined by ",", and the text (tabs and newlines
as spaces). A token splits at its spaces into words; a word's box runs from
its first character's x to the next character's x (the token's right for
the last word), and over the token's top and bottom.

Words: an oracle word is matched by a token word of equal text (NFKC; the
soft hyphen, U+2010, U+2012, U+2013 and U+2212 read as '-', as the
tokenizer writes them) whose box overlaps the oracle box by at least 80 %
in x and 50 % in y, each of the shorter extent (the tools' boxes run over
the font's ascent and descent, which for math and symbol fonts is twice the
glyph height). Oracle words over which the stream holds no glyph
are invisible text, which the drawer does not draw: they are counted apart
and not judged.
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


def token_words(row):
    left, top, right, bottom = row['left'], row['top'], row['right'], row['bottom']
    text, xs = row['text'], row['xs']
    words = []
    i = 0
    while i < len(text):
        if text[i] == ' ':
            i += 1
            continue
        j = i
        while j < len(text) and text[j] != ' ':
            j += 1
        x0 = xs[i] if i < len(xs) else left
        x1 = xs[j] if j < len(xs) else right
        words.append((nfkc(text[i:j]), x0, max(x1, x0), top, bottom))
        i = j
    return words


def classify(oracle, box, ours, band, inside):
    """The reason class of a miss, or 'unclassified'. ours: our words over
    the oracle box; band: our words of the same line; inside: the recorded
    glyphs over the box."""
    seen = set()
    for g in inside:
        key = (tuple(g['u']), round(g['x']), round(g['y']))
        if key in seen:
            return 'overprint'
        seen.add(key)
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
    if len(bases) > 1 or len(sizes) > 1:
        return 'script run'
    if oracle in texts or oracle in [w[0] for w in band]:
        return 'width repair'
    if joined == oracle or any(oracle in t for t in texts) or any(t and t in oracle for t in texts):
        return 'space threshold'
    return 'unclassified'


def main():
    stream_dir, tokens_tsv, misses_tsv = sys.argv[1:4]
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
            text = nfkc('\t'.join(cells[8:])) if len(cells) > 8 else ''
            tokens[(mode, name, page)].append({'left': left, 'top': top, 'right': right, 'bottom': bottom,
                                               'xs': xs, 'text': text})
    result = {}
    misses = []
    for mode in ('0', '1'):
        stats = {'oracle_words': 0, 'invisible_words': 0, 'matched_words': 0, 'tokens': 0, 'tokens_in_line': 0,
                 'classes': collections.Counter()}
        for (name, page), words in sorted(oracle_words.items()):
            rows = tokens.get((mode, name, page), [])
            ours = [w for row in rows for w in token_words(row)]
            glyphs = None
            for text, box in words:
                if glyphs is None:
                    glyphs = read_glyphs(stream_dir, index[name], page)
                inside = [g for g in glyphs if box[0] - 1 <= g['x'] <= box[2] + 1 and
                          box[1] - 1 <= g['y'] <= box[3] + 2]
                if not inside:
                    stats['invisible_words'] += 1
                    continue
                stats['oracle_words'] += 1
                hit = any(w[0] == text and share(box[0], box[2], w[1], w[2]) >= 0.8 and
                          share(box[1], box[3], w[3], w[4]) >= 0.5 for w in ours)
                if hit:
                    stats['matched_words'] += 1
                    continue
                band = [w for w in ours if share(box[1], box[3], w[3], w[4]) >= 0.5]
                near = [w for w in band if overlap(box[0], box[2], w[1], w[2]) > 0]
                reason = classify(text, box, near, band, inside)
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
