#!/usr/bin/python3
"""The oracle of the CJK text check: for every corpus file with a Type 0 font
of a CJK character collection (or a CJK predefined encoding), the strings that
each page shows with a Type 0 font, and pdftotext's text of that page.

    cjk_text_oracle.py CORPUS_DIR OUT_DIR

OUT_DIR/index.tsv: one line per file: its path relative to the corpus and its
page count. OUT_DIR/<n>.tsv (n the file's line number in the index, from 0):
"page" P MIXED (1 when the page also shows text with another kind of font),
then "s" P NUMBER GENERATION HEX for each string shown with a Type 0 font
(the font's object, the string's bytes), in content order, form XObjects
included. OUT_DIR/<n>.<P>.txt: pdftotext -raw -enc UTF-8 of page P (from 1).

pikepdf parses the content only; the decoding is the engine's own.
"""

import os
import subprocess
import sys

import pikepdf

CJK_ORDERINGS = {'Japan1', 'Japan2', 'GB1', 'CNS1', 'Korea1', 'KR'}
CJK_ENCODINGS = ('UniJIS', 'UniGB', 'UniCNS', 'UniKS', 'RKSJ', 'EUC', 'GBK', 'GBpc', 'B5', 'KSC', 'ETen', 'HKscs')


def is_cjk_font(font):
    try:
        if font.get('/Subtype') != '/Type0':
            return False
        encoding = font.get('/Encoding')
        if isinstance(encoding, pikepdf.Name) and any(k in str(encoding) for k in CJK_ENCODINGS):
            return True
        info = font.DescendantFonts[0].get('/CIDSystemInfo')
        return info is not None and str(info.get('/Ordering', '')) in CJK_ORDERINGS
    except Exception:
        return False


def walk(content_owner, resources, page_no, out, state, depth=0):
    if depth > 8:
        return
    fonts = resources.get('/Font', {}) if resources is not None else {}
    current = None
    try:
        instructions = pikepdf.parse_content_stream(content_owner)
    except Exception:
        return
    for operands, operator in instructions:
        op = str(operator)
        if op == 'Tf' and operands:
            current = fonts.get(operands[0]) if fonts is not None else None
        elif op in ('Tj', "'", '"', 'TJ'):
            strings = []
            if op == 'TJ':
                strings = [x for x in operands[0] if isinstance(x, pikepdf.String)] if operands else []
            elif operands:
                strings = [operands[-1]]
            if current is None:
                continue
            if current.get('/Subtype') == '/Type0' and current.is_indirect:
                num, gen = current.objgen
                for s in strings:
                    out.write('s\t%d\t%d\t%d\t%s\n' % (page_no, num, gen, bytes(s).hex()))
            elif strings:
                state['mixed'] = True
        elif op == 'Do' and operands and resources is not None:
            xobjects = resources.get('/XObject', {})
            xobject = xobjects.get(operands[0]) if xobjects is not None else None
            if xobject is not None and xobject.get('/Subtype') == '/Form':
                walk(xobject, xobject.get('/Resources', resources), page_no, out, state, depth + 1)


def main():
    corpus, out_dir = sys.argv[1], sys.argv[2]
    # The corpus tests' own override of the corpus folder.
    corpus = os.environ.get('PLOTMERE_CORPUS_DIR') or corpus
    os.makedirs(out_dir, exist_ok=True)
    files = []
    for folder in sorted(os.listdir(corpus)):
        path = os.path.join(corpus, folder)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if name.endswith('.pdf'):
                files.append(folder + '/' + name)
    index = open(os.path.join(out_dir, 'index.tsv'), 'w')
    n = 0
    for rel in files:
        try:
            pdf = pikepdf.open(os.path.join(corpus, rel))
        except Exception:
            continue
        if not any(isinstance(o, pikepdf.Dictionary) and is_cjk_font(o) for o in pdf.objects):
            continue
        with open(os.path.join(out_dir, '%d.tsv' % n), 'w') as out:
            for page_no, page in enumerate(pdf.pages, 1):
                body = []
                state = {'mixed': False}

                class Collect:
                    def write(self, line):
                        body.append(line)
                walk(page, page.obj.get('/Resources'), page_no, Collect(), state)
                out.write('page\t%d\t%d\n' % (page_no, 1 if state['mixed'] else 0))
                out.writelines(body)
                text = subprocess.run(['pdftotext', '-raw', '-enc', 'UTF-8', '-f', str(page_no), '-l', str(page_no),
                                       os.path.join(corpus, rel), '-'], capture_output=True).stdout
                with open(os.path.join(out_dir, '%d.%d.txt' % (n, page_no)), 'wb') as t:
                    t.write(text)
        index.write('%s\t%d\n' % (rel, len(pdf.pages)))
        n += 1
    index.close()


if __name__ == '__main__':
    main()
