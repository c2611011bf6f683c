#!/usr/bin/python3
"""PDF files with the font kinds the corpus lacks, and what mutool draws of
them, for the font-object check.

    font_fixture_pdfs.py OUT_DIR

Writes into OUT_DIR, each when its tool is there:
- cairo_truetype.pdf: cairo's TrueType subset of Liberation Sans (with a
  ToUnicode CMap), and cairo_truetype_no_tounicode.pdf, the same file with
  the ToUnicode entries removed (pikepdf);
- cairo_cff.pdf: cairo's CFF subset of Nimbus Sans (an OpenType/CFF font);
- cairo_cid_cff.pdf and cairo_cid_truetype.pdf: Cyrillic and Greek text,
  which cairo writes with a Type 0 font (Identity-H) over a CIDFontType0
  (CFF of Nimbus Sans) and a CIDFontType2 (Liberation Sans);
- gs_type3.pdf: Ghostscript's pdfwrite of a PostScript page shown with a
  bitmap font, which it writes as a Type 3 font.
Then OUT_DIR/index.tsv and the per-file tables in the layout of
trace_glyphs_oracle.py (paths absolute), with the glyph names mutool gives
for name-keyed CFF glyphs kept too; for a Type 3 font mutool's glyph index
is the character code.
"""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import trace_glyphs_oracle  # noqa: E402

TEXT = "Hello, fixture fonts: fi fl 0123456789 ABC xyz \u00e9\u00e8 \u20ac"
CID_TEXT = "\u0416\u0438\u0437\u043d\u044c \u03b1\u03b2\u03b3\u03a9 ABC"


def cairo_page(path, family, text, face_file=None):
    import cairo
    surface = cairo.PDFSurface(path, 400, 200)
    context = cairo.Context(surface)
    context.select_font_face(family)
    context.set_font_size(18)
    context.move_to(20, 60)
    context.show_text(text)
    context.move_to(20, 120)
    context.show_text(text[::-1])
    surface.finish()


def strip_tounicode(source, target):
    import pikepdf
    with pikepdf.open(source) as pdf:
        for obj in pdf.objects:
            if isinstance(obj, pikepdf.Dictionary) and obj.get("/Type") == "/Font" and "/ToUnicode" in obj:
                del obj["/ToUnicode"]
        pdf.save(target)


TYPE3_PS = """%!PS
/BitmapFont 10 dict def
BitmapFont begin
  /FontType 3 def
  /FontMatrix [0.001 0 0 0.001 0 0] def
  /FontBBox [0 0 800 800] def
  /Encoding 256 array def
  0 1 255 { Encoding exch /.notdef put } for
  Encoding 32 /space put Encoding 65 /A put Encoding 66 /B put Encoding 67 /C put Encoding 97 /a put
  /CharProcs 6 dict def
  CharProcs begin
    /.notdef { } def
    /space { } def
    /A { 0 0 800 800 true [0.01 0 0 0.01 0 0] {<ff00ff00ff00ff00>} imagemask } def
    /B { 0 0 800 800 true [0.01 0 0 0.01 0 0] {<f0f0f0f0f0f0f0f0>} imagemask } def
    /C { 0 0 800 800 true [0.01 0 0 0.01 0 0] {<aa55aa55aa55aa55>} imagemask } def
    /a { 0 0 800 800 true [0.01 0 0 0.01 0 0] {<18183c3c7e7effff>} imagemask } def
  end
  /Widths 6 dict def
  Widths begin /.notdef 500 def /space 250 def /A 900 def /B 700 def /C 600 def /a 450 def end
  /BuildGlyph {
    exch begin
      dup Widths exch get 0 0 0 800 800 setcachedevice
      CharProcs exch get exec
    end
  } def
  /BuildChar { 1 index /Encoding get exch get 1 index /BuildGlyph get exec } def
end
/Bitmaps BitmapFont definefont pop
/Bitmaps findfont 24 scalefont setfont
72 700 moveto (ABCa CAB) show
72 650 moveto (aaBB) show
showpage
"""


def main():
    out = os.path.abspath(sys.argv[1])
    os.makedirs(out, exist_ok=True)
    made = []
    try:
        import cairo  # noqa: F401
        have_cairo = True
    except ImportError:
        have_cairo = False
    if have_cairo:
        tt = os.path.join(out, "cairo_truetype.pdf")
        cairo_page(tt, "Liberation Sans", TEXT)
        made.append(tt)
        try:
            bare = os.path.join(out, "cairo_truetype_no_tounicode.pdf")
            strip_tounicode(tt, bare)
            made.append(bare)
        except ImportError:
            pass
        cff = os.path.join(out, "cairo_cff.pdf")
        cairo_page(cff, "Nimbus Sans", TEXT)
        made.append(cff)
        for name, family in (("cairo_cid_cff.pdf", "Nimbus Sans"), ("cairo_cid_truetype.pdf", "Liberation Sans")):
            cid = os.path.join(out, name)
            cairo_page(cid, family, CID_TEXT)
            made.append(cid)
    if shutil.which("gs"):
        ps = os.path.join(out, "type3.ps")
        with open(ps, "w") as f:
            f.write(TYPE3_PS)
        t3 = os.path.join(out, "gs_type3.pdf")
        done = subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                               "-sOutputFile=" + t3, ps], capture_output=True, timeout=120)
        if done.returncode == 0 and os.path.exists(t3):
            made.append(t3)
    with open(os.path.join(out, "index.tsv"), "w", encoding="utf-8") as index:
        for n, path in enumerate(made):
            relative, rows = trace_glyphs_oracle.trace("/", path, names=True)
            if rows:
                index.write("%s\t%d\n" % (path, n))
                with open(os.path.join(out, "%d.tsv" % n), "w", encoding="utf-8") as f:
                    for row in sorted(rows):
                        f.write("\t".join(row) + "\n")


if __name__ == "__main__":
    main()
