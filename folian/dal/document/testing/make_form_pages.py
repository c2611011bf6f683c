#!/usr/bin/python3
"""Write form pages with pikepdf for the widget enumeration test.

    make_form_pages.py OUTDIR

OUTDIR/form_pages.pdf: pages whose Annots mix links, text notes, text
fields, push buttons, check boxes and widgets of a parent field; and
OUTDIR/form_pages.tsv: one line per page, its number (from 1) and the object
numbers of the Annots elements that pikepdf reads as widgets, in order.
"""
import os
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, String


def rect(i):
    return Array([10, 10 + 30 * i, 110, 30 + 30 * i])


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    pdf = pikepdf.new()
    for _ in range(4):
        pdf.add_blank_page(page_size=(200, 200))
    fields = Array()

    def link(i):
        return pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=rect(i),
                                            Border=Array([0, 0, 0])))

    def note(i):
        return pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Text, Rect=rect(i),
                                            Contents=String("a note")))

    def widget(i, page, **entries):
        w = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, Rect=rect(i), P=page.obj, **entries))
        return w

    p1, p2, p3, p4 = pdf.pages
    # 1: a link, a text field and a push button.
    text = widget(1, p1, FT=Name.Tx, T=String("name"), V=String("value"))
    button = widget(2, p1, FT=Name.Btn, Ff=65536, T=String("push"))
    fields.extend([text, button])
    p1.obj.Annots = Array([link(0), text, button])
    # 2: no Annots at all.
    # 3: a note, two widgets of one parent field, a check box, a link.
    parent = pdf.make_indirect(Dictionary(FT=Name.Btn, Ff=32768, T=String("radio"), Kids=Array()))
    kid1 = widget(1, p3, Parent=parent, AS=Name.Off)
    kid2 = widget(2, p3, Parent=parent, AS=Name.Off)
    parent.Kids.extend([kid1, kid2])
    check = widget(3, p3, FT=Name.Btn, T=String("check"), V=Name.Off, AS=Name.Off)
    fields.extend([parent, check])
    p3.obj.Annots = Array([note(0), kid1, kid2, check, link(4)])
    # 4: Annots as an indirect array holding only annotations that are not
    # widgets.
    p4.obj.Annots = pdf.make_indirect(Array([link(0), note(1)]))
    pdf.Root.AcroForm = Dictionary(Fields=fields, NeedAppearances=True)
    pdf.save(os.path.join(out, "form_pages.pdf"))

    # What pikepdf reads back.
    again = pikepdf.open(os.path.join(out, "form_pages.pdf"))
    with open(os.path.join(out, "form_pages.tsv"), "w") as tsv:
        for number, page in enumerate(again.pages, 1):
            widgets = []
            for annot in page.obj.get("/Annots", Array()):
                subtype = annot.get("/Subtype")
                if subtype is None or subtype == Name.Widget:
                    widgets.append(str(annot.objgen[0]))
            tsv.write("\t".join([str(number)] + widgets) + "\n")


if __name__ == "__main__":
    main()
