#!/usr/bin/env python3
"""Writes the page-tree, information and content fixtures of the engine
tests into the given folder (pikepdf)."""
import pathlib
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, String


def stream(pdf, data, **entries):
    s = pikepdf.Stream(pdf, data.encode("latin-1") if isinstance(data, str) else data)
    for key, value in entries.items():
        s[Name("/" + key)] = value
    return s


def page(pdf, content=None, **entries):
    d = Dictionary(Type=Name.Page, **entries)
    if content is not None:
        d.Contents = pdf.make_indirect(stream(pdf, content))
    return pdf.make_indirect(d)


def node(pdf, kids, **entries):
    n = pdf.make_indirect(Dictionary(Type=Name.Pages, Kids=Array(kids), Count=len(kids), **entries))
    for kid in kids:
        kid.Parent = n
    return n


def save(pdf, root, path):
    pdf.Root.Pages = root
    pdf.save(path)


def fresh():
    pdf = pikepdf.new()
    # pikepdf.new() starts with an empty tree; each fixture sets its own.
    return pdf


def trees(out):
    # Root: MediaBox 612 x 792, Rotate 90; a middle node 100 x 200; pages
    # with their own Rotate -90, 450 and 45 and one inheriting.
    pdf = fresh()
    p1 = page(pdf, Rotate=-90)
    p2 = page(pdf, Rotate=450)
    middle = node(pdf, [p1, p2], MediaBox=Array([0, 0, 100, 200]))
    p3 = page(pdf, Rotate=45)
    p4 = page(pdf)
    root = node(pdf, [middle, p3, p4], MediaBox=Array([0, 0, 612, 792]), Rotate=90)
    save(pdf, root, out / "inherited.pdf")

    # One page per box case, numbered as the test's table.
    pdf = fresh()
    pages = [
        page(pdf, MediaBox=Array([0, 0, 612, 792]), UserUnit=2),
        page(pdf, MediaBox=Array([0, 0, 612, 792]), UserUnit=0),
        page(pdf, MediaBox=Array([0, 0, 612, 792]), UserUnit=-1),
        page(pdf, MediaBox=Array([612, 792, 0, 0])),
        page(pdf, MediaBox=Array([0, 0, 612, 792]), CropBox=Array([-10, -20, 700, 900])),
        page(pdf, MediaBox=Array([0, 0, 612, 792]), CropBox=Array([0, 0, 0, 0])),
        page(pdf, MediaBox=Array([0, 0, 612])),
        page(pdf, MediaBox=Array([0, 0, 612, 792]), CropBox=Array([36, 36, 576, 756])),
        page(pdf, MediaBox=Array([0, 0, 612, 792]), Rotate=Name.Ninety),
    ]
    save(pdf, node(pdf, pages, MediaBox=Array([0, 0, 300, 400])), out / "boxes.pdf")

    # Resources only on the parent; a page whose Parent chain loops.
    pdf = fresh()
    font = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica))
    p1 = page(pdf, "BT /F1 12 Tf 72 72 Td (Hi) Tj ET")
    p2 = page(pdf, "0 0 10 10 re f")
    root = node(pdf, [p1, p2], MediaBox=Array([0, 0, 612, 792]), Resources=Dictionary(Font=Dictionary(F1=font)))
    save(pdf, root, out / "parent_resources.pdf")

    pdf = fresh()
    p1 = page(pdf, "0 0 10 10 re f", MediaBox=Array([0, 0, 612, 792]))
    root = node(pdf, [p1])
    loop = pdf.make_indirect(Dictionary(Type=Name.Pages, Count=0, Kids=Array([])))
    other = pdf.make_indirect(Dictionary(Type=Name.Pages, Count=0, Kids=Array([]), Parent=loop))
    loop.Parent = other
    p1.Parent = loop
    save(pdf, root, out / "parent_loop.pdf")

    # Kids that lead back to the root.
    pdf = fresh()
    p1 = page(pdf, MediaBox=Array([0, 0, 612, 792]))
    root = node(pdf, [p1])
    inner = pdf.make_indirect(Dictionary(Type=Name.Pages, Count=1, Kids=Array([root]), Parent=root))
    root.Kids.append(inner)
    save(pdf, root, out / "cyclic_kids.pdf")

    # A Count far beyond the pages there are.
    pdf = fresh()
    root = node(pdf, [page(pdf, MediaBox=Array([0, 0, 612, 792]))])
    root.Count = 2**32 - 1
    save(pdf, root, out / "huge_count.pdf")

    # Empty Kids.
    pdf = fresh()
    save(pdf, node(pdf, []), out / "no_pages.pdf")


def forms(out):
    # A form that draws itself, and 30 levels of forms that each draw the
    # next one twice (2^30 paths, 30 forms).
    pdf = fresh()
    selfish = pdf.make_indirect(stream(pdf, "0 0 1 1 re f /X0 Do", Type=Name.XObject, Subtype=Name.Form,
                                       BBox=Array([0, 0, 1, 1])))
    selfish.Resources = Dictionary(XObject=Dictionary(X0=selfish))
    p1 = page(pdf, "/X0 Do", Resources=Dictionary(XObject=Dictionary(X0=selfish)))
    save(pdf, node(pdf, [p1], MediaBox=Array([0, 0, 612, 792])), out / "self_form.pdf")

    pdf = fresh()
    deepest = pdf.make_indirect(stream(pdf, "BT (x) Tj ET", Type=Name.XObject, Subtype=Name.Form,
                                       BBox=Array([0, 0, 1, 1])))
    current = deepest
    for level in range(29):
        current = pdf.make_indirect(stream(pdf, "/N Do /N Do", Type=Name.XObject, Subtype=Name.Form,
                                           BBox=Array([0, 0, 1, 1]), Resources=Dictionary(
                                               XObject=Dictionary(N=current))))
    p1 = page(pdf, "/N Do /N Do", Resources=Dictionary(XObject=Dictionary(N=current)))
    save(pdf, node(pdf, [p1], MediaBox=Array([0, 0, 612, 792])), out / "doubling_forms.pdf")

    # Forms nested beyond the form limit (40 levels, each drawn once).
    pdf = fresh()
    current = pdf.make_indirect(stream(pdf, "0 0 1 1 re f", Type=Name.XObject, Subtype=Name.Form,
                                       BBox=Array([0, 0, 1, 1])))
    for level in range(40):
        current = pdf.make_indirect(stream(pdf, "/N Do", Type=Name.XObject, Subtype=Name.Form,
                                           BBox=Array([0, 0, 1, 1]),
                                           Resources=Dictionary(XObject=Dictionary(N=current))))
    p1 = page(pdf, "/N Do", Resources=Dictionary(XObject=Dictionary(N=current)))
    save(pdf, node(pdf, [p1], MediaBox=Array([0, 0, 612, 792])), out / "deep_forms.pdf")


def contents(out):
    # One page per content case, numbered as the test's table.
    pdf = fresh()
    image = pdf.make_indirect(stream(pdf, b"\x00", Type=Name.XObject, Subtype=Name.Image, Width=1, Height=1,
                                     ColorSpace=Name.DeviceGray, BitsPerComponent=8))
    form = pdf.make_indirect(stream(pdf, "BT (in form) Tj ET", Type=Name.XObject, Subtype=Name.Form,
                                    BBox=Array([0, 0, 1, 1])))
    pattern = pdf.make_indirect(Dictionary(PatternType=2, Shading=Dictionary(
        ShadingType=2, ColorSpace=Name.DeviceRGB, Coords=Array([0, 0, 1, 0]),
        Function=Dictionary(FunctionType=2, Domain=Array([0, 1]), C0=Array([0, 0, 0]), C1=Array([1, 1, 1]), N=1))))
    xobjects = Dictionary(Im=image, Fm=form)
    cases = [
        "",                                           # 1: nothing
        "BT (Hello) Tj ET",                           # 2: text
        "BT (   ) Tj [(  ) 5 ( )] TJ ET",             # 3: spaces only
        "3 Tr BT (Hidden) Tj ET",                     # 4: invisible text
        "/Vexel::DoNotConvert BMC BT (No) Tj ET EMC", # 5: not converted
        "0 0 10 10 re W n 0 0 5 5 re f",              # 6: clip, then a fill
        "0 0 10 10 re W f",                           # 7: a paint that completes a clip
        "BI /W 1 /H 1 /CS /G /BPC 8 ID \x00 EI",      # 8: inline image
        "/Im Do",                                     # 9: image XObject
        "/Fm Do",                                     # 10: form with text
        "3 Tr 8 Tr BT (Hidden) Tj ET BT 1 2 Tj ET",   # 11: Tr 8 and a Tj of a number
        "BT [(a) 3 (b)] TJ ET 0 0 1 1 re S /Im Do",   # 12: all three
        "/Missing Do 0 0 m 1 1 l S",                  # 13: unknown name, then a stroke
    ]
    pages = [page(pdf, c, Resources=Dictionary(XObject=xobjects)) for c in cases]
    # 14: patterns in the resources and a fill.
    pages.append(page(pdf, "0 0 1 1 re f", Resources=Dictionary(Pattern=Dictionary(P0=pattern))))
    # 15: a Pattern colour space only.
    pages.append(page(pdf, "0 0 1 1 re f", Resources=Dictionary(ColorSpace=Dictionary(Cs=Array([Name.Pattern])))))
    # 16: contents as an array of two streams.
    p = page(pdf, None, Resources=Dictionary(XObject=xobjects))
    p.Contents = Array([pdf.make_indirect(stream(pdf, "BT (a)")), pdf.make_indirect(stream(pdf, "Tj ET"))])
    pages.append(p)
    # 17: a widget.
    p = page(pdf, "")
    widget = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, FT=Name.Tx, T=String("f"),
                                          Rect=Array([0, 0, 10, 10]), P=p))
    p.Annots = Array([widget])
    pages.append(p)
    root = node(pdf, pages, MediaBox=Array([0, 0, 612, 792]))
    pdf.Root.AcroForm = Dictionary(Fields=Array([widget]), DR=Dictionary())
    save(pdf, root, out / "contents.pdf")


def information(out):
    pdf = fresh()
    save(pdf, node(pdf, [page(pdf, MediaBox=Array([0, 0, 612, 792]))]), out / "one_page.pdf")

    pdf = fresh()
    pdf.docinfo = pdf.make_indirect(Dictionary(
        Title=String("Caf\u00e9 \u2014 title"), Author=String("Ann"), Producer=String("Maker"),
        CreationDate=String("D:20010203040506+05'30'"), ModDate=String("20010203"), Trapped=Name("/True")))
    save(pdf, node(pdf, [page(pdf, MediaBox=Array([0, 0, 612, 792]))]), out / "info.pdf")

    # No Info at all, and an Info that is a number.
    pdf = fresh()
    save(pdf, node(pdf, [page(pdf, MediaBox=Array([0, 0, 612, 792]))]), out / "no_info.pdf")
    del_info(out / "no_info.pdf")
    number_info(out / "number_info.pdf")
    no_page_tree(out)


def del_info(path):
    with pikepdf.open(path, allow_overwriting_input=True) as pdf:
        if "/Info" in pdf.trailer:
            del pdf.trailer.Info
        pdf.save(path)


def number_info(path):
    # pikepdf refuses to write an Info that is not a dictionary: the file
    # is written by hand.
    by_hand(path, [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        b"7",
    ], b" /Info 4 0 R")


def no_page_tree(out):
    # Catalogs whose Pages is missing, not a dictionary, or leads nowhere;
    # pikepdf would not write them.
    page = b"<< /Type /Page /MediaBox [0 0 612 792] >>"
    by_hand(out / "no_page_tree.pdf", [b"<< /Type /Catalog >>", page])
    by_hand(out / "number_page_tree.pdf", [b"<< /Type /Catalog /Pages 3 0 R >>", page, b"42"])
    by_hand(out / "missing_page_tree.pdf", [b"<< /Type /Catalog /Pages 9 0 R >>", page])


def by_hand(path, objects, trailer=b""):
    """A file of `objects` (1 the catalog) with a plain cross-reference table."""
    data = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(data))
        data += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(data)
    data += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        data += b"%010d 00000 n \n" % offset
    data += b"trailer\n<< /Size %d /Root 1 0 R%s >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, trailer, xref)
    pathlib.Path(path).write_bytes(bytes(data))


def painted(out):
    # Fills on whole points, so both renderers agree off their edges: a
    # page upright, the same turned by Rotate 90, and one with a CropBox.
    pdf = fresh()
    drawing = ("0.5 g 0 0 200 100 re f 1 0 0 rg 20 10 40 30 re f "
               "0 0 1 rg 120 60 60 30 re f 0 g 150 5 m 190 45 l 5 w S")
    pages = [page(pdf, drawing, Resources=Dictionary()), page(pdf, drawing, Rotate=90, Resources=Dictionary()),
             page(pdf, drawing, CropBox=Array([10, 5, 170, 95]), Resources=Dictionary())]
    save(pdf, node(pdf, pages, MediaBox=Array([0, 0, 200, 100])), out / "painted.pdf")


def main(out):
    out = pathlib.Path(out)
    out.mkdir(parents=True, exist_ok=True)
    trees(out)
    forms(out)
    contents(out)
    information(out)
    painted(out)


if __name__ == "__main__":
    main(sys.argv[1])
