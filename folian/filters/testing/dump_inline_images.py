#!/usr/bin/python3
"""Writes the oracle for the inline-image corpus test.

For one PDF this writes, into OUT_DIR:
  content-NNN.bin  the decoded bytes of every content stream that can hold
                   inline images: each page's content, then every form
                   XObject reachable from the pages' resources, each once;
  alone.pdf        every inline image that pikepdf finds in those streams, in
                   that order, drawn alone on a page of its own;
  img-PPP-NNN.p?m  what `pdfimages -p` (poppler) extracts from alone.pdf:
                   page PPP holds the PPP-th inline image (from 1);
  orig-PPP-NNN.p?m and list.txt
                   `pdfimages -p` and `pdfimages -list` of the whole file,
                   for images whose end pikepdf finds elsewhere than poppler
                   (an "EI" inside data of known length, pdfjs/issue11124);
  qpdf-PPP.bin     the same image's 8-bit gray or RGB samples as qpdf decodes
                   them (through pikepdf), a second opinion where poppler's
                   differs.

Each image is extracted from a page of its own as well, because poppler,
run over some whole files (qpdf/inline-images.pdf), gives for many inline
images samples that neither qpdf, MuPDF nor poppler on the image alone give.

Usage: dump_inline_images.py PDF OUT_DIR
"""

import os
import subprocess
import sys

import pikepdf


def page_content(contents):
    if isinstance(contents, pikepdf.Stream):
        return contents.read_bytes()
    if isinstance(contents, pikepdf.Array):
        return b'\n'.join(part.read_bytes() for part in contents if isinstance(part, pikepdf.Stream))
    return b''


def forms(resources, seen, out):
    if not isinstance(resources, pikepdf.Dictionary) or '/XObject' not in resources:
        return
    for _, xobject in resources.XObject.items():
        if not isinstance(xobject, pikepdf.Stream) or xobject.get('/Subtype') != '/Form':
            continue
        if xobject.objgen in seen:
            continue
        seen.add(xobject.objgen)
        out.append(xobject.read_bytes())
        forms(xobject.get('/Resources'), seen, out)


def second_opinion(image, path):
    try:
        picture = image.as_pil_image()
    except Exception:  # pikepdf cannot draw some (tiny, damaged) images
        return
    if picture.mode in ('L', 'RGB'):
        with open(path, 'wb') as f:
            f.write(picture.tobytes())


def main():
    pdf, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    contents = []
    seen = set()
    with pikepdf.open(pdf) as document:
        for page in document.pages:
            contents.append(page_content(page.obj.get('/Contents')))
            forms(page.obj.get('/Resources'), seen, contents)
        alone = pikepdf.new()
        for i, data in enumerate(contents):
            with open(os.path.join(out_dir, 'content-%03d.bin' % i), 'wb') as f:
                f.write(data)
            for op in pikepdf.parse_content_stream(pikepdf.Stream(alone, data)):
                if isinstance(op, pikepdf.ContentStreamInlineImage):
                    second_opinion(op.iimage, os.path.join(out_dir, 'qpdf-%03d.bin' % (len(alone.pages) + 1)))
                    page = alone.add_blank_page(page_size=(100, 100))
                    page.obj.Contents = alone.make_stream(b'q 100 0 0 100 0 0 cm\n' + bytes(op.iimage.unparse()) +
                                                          b'\nQ\n')
        alone.save(os.path.join(out_dir, 'alone.pdf'))
    subprocess.run(['pdfimages', '-q', '-p', os.path.join(out_dir, 'alone.pdf'), os.path.join(out_dir, 'img')],
                   check=False)
    subprocess.run(['pdfimages', '-q', '-p', pdf, os.path.join(out_dir, 'orig')], check=False)
    with open(os.path.join(out_dir, 'list.txt'), 'wb') as f:
        f.write(subprocess.run(['pdfimages', '-list', pdf], stdout=subprocess.PIPE, check=False).stdout)


if __name__ == '__main__':
    main()
