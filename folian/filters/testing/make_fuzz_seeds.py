#!/usr/bin/env python3
"""Writes seed inputs for every fuzz entry point from the real-PDF corpus.

    make_fuzz_seeds.py CORPUS_DIR OUT_DIR

OUT_DIR/<entry>/ receives small corpus files (document_open, typed_walk),
the fonts' CMaps (cmap), font programs (font_program), calculator
programs (ps_calculator), a few options files (options_xml), slices of
them (object_reader), decoded page contents (content_tokenizer, and those
with inline images for inline_image) and raw stream data of each filter,
led by the parameter bytes that the entry reads first (see
folian/filters/testing/FuzzEntries.cpp). The filters that the corpus holds
few streams of (LZW, run-length, CCITT, JPEG 2000, the ASCII ones, inline
images) also get seeds made here with PIL, libtiff and opj_compress.
"""
import base64
import hashlib
import io
import pathlib
import random
import struct
import subprocess
import sys
import tempfile
import zlib

import pikepdf
from PIL import Image

MAX_SEEDS = 250
MAX_SIZE = 256 << 10

PREDICTORS = [1, 2, 10, 11, 12, 13, 14, 15]
BITS = [1, 2, 4, 8, 16]


def main() -> int:
    corpus = pathlib.Path(sys.argv[1])
    out = pathlib.Path(sys.argv[2])
    counts = {}

    def put(entry, data):
        if not data or len(data) > MAX_SIZE or counts.get(entry, 0) >= MAX_SEEDS:
            return
        folder = out / entry
        folder.mkdir(parents=True, exist_ok=True)
        name = folder / hashlib.sha1(data).hexdigest()
        if not name.exists():
            name.write_bytes(data)
            counts[entry] = counts.get(entry, 0) + 1

    def integer(parms, key, default):
        try:
            value = parms.get(key, default) if parms is not None else default
            return int(value)
        except Exception:
            return default

    for path in sorted(corpus.rglob("*.pdf")):
        raw = path.read_bytes()
        if len(raw) <= MAX_SIZE:
            put("document_open", raw)
            put("typed_walk", raw)
        put("object_reader", raw[: 32 << 10])
        if len(raw) > 64 << 10:
            put("object_reader", raw[len(raw) // 2: len(raw) // 2 + (16 << 10)])
        try:
            pdf = pikepdf.open(path)
        except Exception:
            continue
        try:
            for page in pdf.pages:
                try:
                    content = page.Contents.read_bytes() if "/Contents" in page else b""
                    if isinstance(page.obj.get("/Contents"), pikepdf.Array):
                        content = b"\n".join(s.read_bytes() for s in page.obj.Contents)
                except Exception:
                    continue
                if len(content) <= 64 << 10:
                    put("content_tokenizer", content)
                if b"BI" in content and b"ID" in content:
                    put("inline_image", content[: MAX_SIZE])
            for obj in pdf.objects:
                upper_layer_seeds(put, obj)
                if not isinstance(obj, pikepdf.Stream):
                    continue
                try:
                    filt = obj.get("/Filter")
                    parms = obj.get("/DecodeParms")
                    if isinstance(filt, pikepdf.Array):
                        if len(filt) == 0:
                            continue
                        filt = filt[0]
                        parms = parms[0] if isinstance(parms, pikepdf.Array) and len(parms) else None
                    if isinstance(parms, pikepdf.Array):
                        parms = parms[0] if len(parms) else None
                    if parms is not None and not isinstance(parms, pikepdf.Dictionary):
                        parms = None
                    name = str(filt) if filt is not None else ""
                    data = obj.read_raw_bytes()
                except Exception:
                    continue
                if name in ("/FlateDecode", "/Fl"):
                    pred = integer(parms, "/Predictor", 1)
                    header = bytes([
                        PREDICTORS.index(pred) if pred in PREDICTORS else 0,
                        max(0, min(3, integer(parms, "/Colors", 1) - 1)),
                        BITS.index(integer(parms, "/BitsPerComponent", 8)) if integer(parms, "/BitsPerComponent", 8) in BITS else 3,
                        max(0, min(255, integer(parms, "/Columns", 1) - 1)),
                    ])
                    put("flate", header + data)
                elif name in ("/LZWDecode", "/LZW"):
                    put("lzw", bytes([0 if integer(parms, "/EarlyChange", 1) == 1 else 1]) + data)
                elif name in ("/ASCII85Decode", "/A85"):
                    put("ascii85", data)
                elif name in ("/ASCIIHexDecode", "/AHx"):
                    put("asciihex", data)
                elif name in ("/RunLengthDecode", "/RL"):
                    put("runlength", data)
                elif name in ("/DCTDecode", "/DCT"):
                    put("dct", data)
                elif name in ("/JPXDecode",):
                    put("jpx", data)
                elif name in ("/CCITTFaxDecode", "/CCF"):
                    flags = (1 if parms is not None and bool(parms.get("/EndOfLine", False)) else 0) \
                        | (2 if parms is not None and bool(parms.get("/EncodedByteAlign", False)) else 0) \
                        | (4 if parms is None or bool(parms.get("/EndOfBlock", True)) else 0) \
                        | (8 if parms is not None and bool(parms.get("/BlackIs1", False)) else 0)
                    header = struct.pack(">bBHHH", max(-128, min(127, integer(parms, "/K", 0))), flags,
                                         min(65535, integer(parms, "/Columns", 1728)),
                                         min(65535, max(0, integer(parms, "/Rows", 0))),
                                         min(65535, max(0, integer(obj, "/Height", 0))))
                    put("ccitt", header + data)
                elif name in ("/JBIG2Decode",):
                    globals_ = b""
                    try:
                        if parms is not None and "/JBIG2Globals" in parms:
                            globals_ = parms.JBIG2Globals.read_bytes()
                    except Exception:
                        globals_ = b""
                    put("jbig2", struct.pack(">I", len(globals_)) + globals_ + data)
        finally:
            pdf.close()
    made_seeds(put)
    options_seeds(put)
    for entry in sorted(counts):
        print(f"{entry}: {counts[entry]} seeds")
    return 0


FONT_KINDS = {"/FontFile": 0, "/FontFile2": 1, "/Type1C": 2, "/CIDFontType0C": 3, "/OpenType": 5}


def upper_layer_seeds(put, obj):
    """Seeds of the access layer's entries (folian/dal/module/testing/
    DalFuzzEntries.cpp): CMap text led by 0 (an Encoding) or 1 (ToUnicode),
    font programs led by the kind byte, calculator programs led by their
    input and output counts."""
    try:
        if isinstance(obj, pikepdf.Dictionary) and obj.get("/Type") == "/FontDescriptor":
            for key in ("/FontFile", "/FontFile2", "/FontFile3"):
                if key in obj:
                    program = obj[key]
                    kind = FONT_KINDS.get(str(program.get("/Subtype")) if key == "/FontFile3" else key)
                    if kind is not None:
                        put("font_program", bytes([kind]) + program.read_bytes())
        if not isinstance(obj, pikepdf.Stream):
            return
        if obj.get("/FunctionType") == 4:
            m = max(1, len(obj.get("/Domain", [])) // 2)
            n = max(1, len(obj.get("/Range", [])) // 2)
            put("ps_calculator", bytes([(m - 1) % 4 + 4 * ((n - 1) % 4)]) + obj.read_bytes())
            return
        data = obj.read_bytes()
        if b"begincmap" in data:
            encoding = b"cidrange" in data or b"cidchar" in data or obj.get("/Type") == "/CMap"
            put("cmap", (b"\x00" if encoding else b"\x01") + data)
    except Exception:
        return


def options_seeds(put):
    """Options files of every kind the template reader knows, from the
    option sets of the template benchmark and tests."""
    option_set = (b"<Options><Name>set</Name><DX1Basic>2.25</DX1Basic><TokenMinLength>2</TokenMinLength>"
                  b"<ResDirNamePostfix>_res</ResDirNamePostfix><DSVDelimiter>;</DSVDelimiter>"
                  b"<OCR><Mode>enabled</Mode><InputSPI>600</InputSPI></OCR></Options>")
    page_group = (b"<PageGroup><PageRange>1</PageRange><Table><TS><Col/><Col><X1>100</X1></Col></TS>"
                  b"<Rect><Y1>0</Y1></Rect></Table></PageGroup>")
    for version in (b"10.0", b"9.0", b"8.0", b"7.0"):
        put("options_xml", b'<Vexel Version="' + version + b'">' + option_set + b"<Spreadsheet><Name>S</Name>"
            b"<TS><Name>T</Name><Col/></TS>" + page_group + b"</Spreadsheet></Vexel>")
    put("options_xml", b'<?xml version="1.0"?>\n<!DOCTYPE V [<!ENTITY e "x">]><Vexel Version="10.0">&e;</Vexel>')


def pattern(width, height, mode, rnd):
    image = Image.new(mode, (width, height))
    pixels = image.load()
    for y in range(height):
        for x in range(width):
            v = ((x * 7) ^ (y * 3)) & 0xFF if (x // 8 + y // 5) % 3 else rnd.randrange(256)
            if mode == "L":
                pixels[x, y] = v
            elif mode == "RGB":
                pixels[x, y] = (v, v // 2, 255 - v)
            else:
                pixels[x, y] = 255 if v > 128 else 0
    return image


def tiff_strip(image, compression):
    """The coded strip of a one-strip TIFF, as a PDF stream holds it."""
    buffer = io.BytesIO()
    image.save(buffer, "TIFF", compression=compression, rowsperstrip=image.size[1])
    buffer.seek(0)
    tiff = Image.open(buffer)
    raw = buffer.getvalue()
    return b"".join(raw[o:o + c] for o, c in zip(tiff.tag_v2[273], tiff.tag_v2[279]))


def run_length(data):
    out = bytearray()
    i = 0
    while i < len(data):
        j = i
        while j + 1 < len(data) and data[j + 1] == data[i] and j - i < 127:
            j += 1
        if j > i:
            out += bytes([257 - (j - i + 1), data[i]])
            i = j + 1
        else:
            k = i
            while k < len(data) and k - i < 128 and not (k + 1 < len(data) and data[k + 1] == data[k]):
                k += 1
            k = max(k, i + 1)
            out += bytes([k - i - 1]) + data[i:k]
            i = k
    return bytes(out) + b"\x80"


def made_seeds(put):
    rnd = random.Random(5)
    for width, height, mode in [(64, 32, "L"), (200, 50, "L"), (40, 40, "RGB"), (300, 2, "L")]:
        put("lzw", bytes([0]) + tiff_strip(pattern(width, height, mode, rnd), "tiff_lzw"))
    put("lzw", bytes([0]) + tiff_strip(Image.new("L", (4000, 20), 7), "tiff_lzw"))
    for width, height in [(97, 23), (200, 60), (1728, 10)]:
        image = pattern(width, height, "1", rnd)
        g4 = tiff_strip(image, "group4")
        g3 = tiff_strip(image, "group3")
        put("ccitt", struct.pack(">bBHHH", -1, 4, width, height, height) + g4)
        put("ccitt", struct.pack(">bBHHH", 0, 5, width, height, height) + g3)
        put("ccitt", struct.pack(">bBHHH", 0, 4, width, height, height) + g3)
        put("ccitt", struct.pack(">bBHHH", 1, 5, width, height, height) + g3)
    for n in [10, 300, 5000]:
        data = bytes(((i // 40) % 2 and rnd.randrange(256)) or (i // 40) & 0xFF for i in range(n))
        put("runlength", run_length(data))
        put("runlength", run_length(bytes(n)))
    for n in [50, 700]:
        data = bytes(rnd.randrange(256) for _ in range(n))
        put("ascii85", base64.a85encode(data) + b"~>")
        put("ascii85", base64.a85encode(data, wrapcol=60) + b"~>")
        put("asciihex", data.hex().encode() + b">")
        put("asciihex", " ".join(data.hex()[i:i + 2] for i in range(0, 2 * n, 2)).encode() + b">")
    with tempfile.TemporaryDirectory() as folder:
        for width, height, mode, options, extension in [(48, 40, "RGB", "-t 16,16", "jp2"),
                                                          (40, 33, "L", "-I -r 10", "j2k"),
                                                          (64, 48, "RGB", "-t 32,32", "j2k")]:
            source = f"{folder}/in.{'ppm' if mode == 'RGB' else 'pgm'}"
            target = f"{folder}/out.{extension}"
            pattern(width, height, mode, rnd).save(source)
            subprocess.run(["opj_compress", "-i", source, "-o", target] + options.split(), capture_output=True)
            if pathlib.Path(target).exists():
                put("jpx", pathlib.Path(target).read_bytes())

    def image(entries, data):
        return b"q BI " + entries + b" ID " + data + b"\nEI Q"
    rows = bytes((0 if i % 64 < 20 else 255) for i in range(64 * 16))
    put("inline_image", image(b"/W 64 /H 16 /BPC 8 /CS /G /F /Fl", zlib.compress(rows)))
    put("inline_image", image(b"/W 64 /H 16 /BPC 8 /CS /G /F [/A85 /Fl]",
                              base64.a85encode(zlib.compress(rows)) + b"~>"))
    put("inline_image", image(b"/W 64 /H 16 /BPC 8 /CS /G /F /RL", run_length(rows)))
    put("inline_image", image(b"/W 64 /H 16 /BPC 8 /CS /G /F /LZW",
                              tiff_strip(Image.frombytes("L", (64, 16), rows), "tiff_lzw")))
    put("inline_image", image(b"/W 97 /H 23 /IM true /F /CCF /DP <</K -1 /Columns 97>>",
                              tiff_strip(pattern(97, 23, "1", rnd), "group4")))
    put("inline_image", image(b"/W 4 /H 1 /BPC 8 /CS /CMYK /F /AHx", b"00ff00ff 00ff00ff 00ff00ff 00ff00ff>"))
    put("inline_image", image(b"/W 8 /H 8 /BPC 1 /CS /G", b"\x55" * 8))
    jpeg = io.BytesIO()
    pattern(24, 8, "RGB", rnd).save(jpeg, "JPEG")
    put("inline_image", image(b"/W 24 /H 8 /BPC 8 /CS /RGB /F /DCT", jpeg.getvalue()))
    put("inline_image", image(b"/W 3 /H 2 /BPC 8 /CS /G /F /Fl /DP <</Predictor 12 /Columns 3>>",
                              zlib.compress(bytes([2, 1, 2, 3, 2, 1, 1, 1]))))


if __name__ == "__main__":
    sys.exit(main())
