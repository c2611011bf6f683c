#!/usr/bin/env python3
"""Writes the page-tree fixtures of the engine tests into the given folder."""
import pathlib
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name


def page(pdf, **entries):
    d = Dictionary(Type=Name.Page, **entries)
    return pdf.make_indirect(d)


def node(pdf, kids, **entries):
    n = pdf.make_indirect(Dictionary(Type=Name.Pages, Kids=Array(kids), Count=len(kids), **entries))
    for kid in kids:
        kid.Parent = n
    return n


def save(pdf, root, path):
    pdf.Root.Pages = root
    pdf.save(path)


def main(out):
    out = pathlib.Path(out)
    out.mkdir(parents=True, exist_ok=True)
    # Placeholder until the page-tree fixtures below are filled in.
    pdf = pikepdf.new()
    pdf.add_blank_page()
    pdf.save(out / "one_page.pdf")


if __name__ == "__main__":
    main(sys.argv[1])
