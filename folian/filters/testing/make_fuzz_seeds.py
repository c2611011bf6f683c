#!/usr/bin/env python3
"""Writes seed inputs for every fuzz entry point from the real-PDF corpus.

    make_fuzz_seeds.py CORPUS_DIR OUT_DIR

OUT_DIR/<entry>/ receives small corpus files (document_open), slices of
them (object_reader), decoded page contents (content_tokenizer, and those
with inline images for inline_image) and raw stream data of each filter,
led by the parameter bytes that the entry reads first (see
folian/filters/testing/FuzzEntries.cpp).
"""
import hashlib
import pathlib
import struct
import sys

import pikepdf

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
    for entry in sorted(counts):
        print(f"{entry}: {counts[entry]} seeds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
