#!/usr/bin/python3
"""The large inputs of bench_engine, written beside pages_1000.pdf:

  pages_1000_concat.pdf    qpdf --empty --pages, pages_1000.pdf once: the
                           1,000-page point in the layout qpdf writes (the
                           shared fonts, ExtGState and XObject as objects of
                           their own), against which the larger files'
                           per-page cost is compared
  pages_10000_concat.pdf   qpdf --empty --pages, pages_1000.pdf ten times
                           (one flat Kids array)
  pages_10000_tree.pdf     a three-level page tree written with pikepdf:
                           10 x 10 Pages nodes of 100 pages each, MediaBox,
                           Resources and Rotate inherited from the nodes
  pages_100000.pdf         qpdf --empty --pages, pages_1000.pdf a hundred
                           times

Files already there are kept. Usage: make_large_pdfs.py FOLDER
"""
import os
import subprocess
import sys

import pikepdf


def concat(folder, copies, name):
    target = os.path.join(folder, name)
    if os.path.exists(target):
        return
    source = os.path.join(folder, "pages_1000.pdf")
    partial = target + ".part"
    subprocess.run(["qpdf", "--empty", "--pages"] + [source] * copies + ["--", partial], check=True)
    os.replace(partial, target)


def tree(folder, name):
    target = os.path.join(folder, name)
    if os.path.exists(target):
        return
    pdf = pikepdf.new()
    font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                                BaseFont=pikepdf.Name.Helvetica))
    root = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Pages, Kids=pikepdf.Array(), Count=10000,
        MediaBox=pikepdf.Array([0, 0, 612, 792]),
        Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))))
    number = 0
    for i in range(10):
        middle = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Pages, Kids=pikepdf.Array(), Count=1000,
                                                      Parent=root))
        if i % 2:
            middle.Rotate = 90
        root.Kids.append(middle)
        for j in range(10):
            low = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Pages, Kids=pikepdf.Array(), Count=100,
                                                       Parent=middle))
            if j % 3 == 0:
                low.MediaBox = pikepdf.Array([0, 0, 842, 1191])
            middle.Kids.append(low)
            for _ in range(100):
                number += 1
                content = pdf.make_stream(b"BT /F1 12 Tf 72 720 Td (Page %d) Tj ET 0 0 1 rg 72 72 200 100 re f"
                                          % number)
                page = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Page, Parent=low, Contents=content))
                low.Kids.append(page)
    pdf.Root.Pages = root
    partial = target + ".part"
    pdf.save(partial)
    os.replace(partial, target)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    concat(folder, 1, "pages_1000_concat.pdf")
    concat(folder, 10, "pages_10000_concat.pdf")
    tree(folder, "pages_10000_tree.pdf")
    concat(folder, 100, "pages_100000.pdf")


if __name__ == "__main__":
    main()
