#!/usr/bin/env python3
"""Writes the inputs of the front end's tests into the given folder: blank
PDFs of known page counts and sizes, a page with a square, a replacement
text beyond the BMP (pikepdf), the
blank ones encrypted by qpdf, text files, and options files good and
broken."""
import pathlib
import shutil
import subprocess
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name


def blank(path, count, rotate_third=False):
    pdf = pikepdf.new()
    for i in range(count):
        # Each page its own size, so that a test can tell the pages apart.
        page = pdf.add_blank_page(page_size=(200 + i, 300 + 2 * i))
        if rotate_third and i == 2:
            page.Rotate = 90
    pdf.save(path)


def image_only(path):
    # One page that paints a gray image and nothing else.
    pdf = pikepdf.new()
    page = pdf.add_blank_page(page_size=(200, 200))
    image = pikepdf.Stream(pdf, bytes(range(64)) * 4, Type=Name.XObject, Subtype=Name.Image, Width=16, Height=16,
                           ColorSpace=Name.DeviceGray, BitsPerComponent=8)
    page.Resources = Dictionary(XObject=Dictionary(Im0=image))
    page.Contents = pdf.make_stream(b"q 200 0 0 200 0 0 cm /Im0 Do Q")
    pdf.save(path)


def drawn(path):
    # One page with a stroked square: a drawing comes out of it.
    pdf = pikepdf.new()
    page = pdf.add_blank_page(page_size=(200, 200))
    page.Contents = pdf.make_stream(b"2 w 20 20 160 160 re S")
    pdf.save(path)


def actual_text(path):
    # A glyph whose replacement text (a Span's ActualText) starts with a
    # character beyond the BMP: two flags, four UTF-16 units.
    pdf = pikepdf.new()
    page = pdf.add_blank_page(page_size=(300, 200))
    font = Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica)
    page.Resources = Dictionary(Font=Dictionary(F1=font))
    page.Contents = pdf.make_stream(b"BT /F1 12 Tf 20 100 Td (Indonesia ) Tj "
                                    b"/Span <</ActualText <FEFFD83CDDEED83CDDE9>>> BDC (X) Tj EMC ET")
    pdf.save(path)


def encrypt(src, dst, user, owner, bits):
    bits = str(bits).split()
    weak = ["--allow-weak-crypto"] if bits[0] != "256" else []
    subprocess.run(["qpdf"] + weak + ["--encrypt", user, owner] + bits + ["--", str(src), str(dst)], check=True)


OPTIONS_HEAD = '<?xml version="1.0" encoding="UTF-8"?>\n<Vexel Version="10.0">\n'


def main():
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    blank(out / "one.pdf", 1)
    blank(out / "three.pdf", 3)
    blank(out / "five.pdf", 5, rotate_third=True)
    blank(out / "fifty.pdf", 50)
    image_only(out / "image-only.pdf")
    drawn(out / "drawn.pdf")
    actual_text(out / "actual-text.pdf")
    for name in ("upper.PDF", "mixed.Pdf", "just.pdf.bak", "nodot-pdf", "word.doc"):
        shutil.copy(out / "three.pdf", out / name)
    shutil.copy(out / "three.pdf", out / ".pdf")
    encrypt(out / "three.pdf", out / "aes128.pdf", "user pass", "owner", "128 --use-aes=y")
    # AES-256 (R6) is refused by the engine's security handler.
    encrypt(out / "three.pdf", out / "aes256.pdf", "user pass", "owner", 256)
    encrypt(out / "three.pdf", out / "rc4.pdf", "secret", "owner", 128)
    (out / "text.txt").write_text("first line\nsecond line\n")
    shutil.copy(out / "text.txt", out / "upper.TXT")
    (out / "named-only.vxlt").write_text(
        OPTIONS_HEAD + "  <Options>\n    <Name>Other</Name>\n    <MultOutputFileNameDelim>_</MultOutputFileNameDelim>\n"
        "  </Options>\n</Vexel>\n")
    (out / "underscore.vxlt").write_text(
        OPTIONS_HEAD + "  <Options>\n    <MultOutputFileNameDelim>_</MultOutputFileNameDelim>\n"
        "  </Options>\n</Vexel>\n")
    (out / "broken-version.vxlt").write_text('<?xml version="1.0"?>\n<Vexel Version="77.0"></Vexel>\n')
    (out / "broken-value.vxlt").write_text(
        OPTIONS_HEAD + "  <Options>\n    <ACADUnitsMM>perhaps</ACADUnitsMM>\n  </Options>\n</Vexel>\n")
    (out / "broken-xml.vxlt").write_text(OPTIONS_HEAD + "  <Options>\n")
    (out / "a-folder.vxlt").mkdir(exist_ok=True)


if __name__ == "__main__":
    main()
