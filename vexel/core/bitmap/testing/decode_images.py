#!/usr/bin/env python3
"""Decodes image files with Pillow and compares them with the pixels meant.

Argument: a manifest, one tab-separated line per image:
  image path, raw path, width, height, mode (L, RGB or RGBA), lossy (0/1)
The raw file holds the pixels top row first, tightly packed in that mode.
Lossless images must equal them; lossy ones (JPEG) need a PSNR of 40 dB.
Gray TIFF files are also read with tiffinfo, which must report one 8-bit
sample per pixel. Prints "<image> ok ..." or "<image> FAIL ..." per line.
"""
import math
import subprocess
import sys

from PIL import Image


def check(path, raw_path, width, height, mode, lossy):
    with open(raw_path, "rb") as f:
        want = f.read()
    image = Image.open(path)
    image.load()
    seen = image.mode
    if image.size != (width, height):
        return f"FAIL size {image.size}"
    # 8-bit gray BMP and GIF files are palette images; Pillow may open them
    # as "P" with a gray palette.
    if mode == "L" and seen == "P":
        palette = image.getpalette()[:768]
        if palette != [v for i in range(256) for v in (i, i, i)][:len(palette)]:
            return "FAIL palette is not gray"
        image = image.convert("L")
    elif seen != mode:
        return f"FAIL mode {seen}, meant {mode}"
    got = image.tobytes()
    if len(got) != len(want):
        return f"FAIL {len(got)} bytes, meant {len(want)}"
    if not lossy:
        if got != want:
            first = next(i for i in range(len(got)) if got[i] != want[i])
            return f"FAIL differs first at byte {first}: {got[first]} for {want[first]}"
        note = "equal"
    else:
        mse = sum((a - b) ** 2 for a, b in zip(got, want)) / len(got)
        psnr = 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)
        if psnr < 40:
            return f"FAIL PSNR {psnr:.1f} dB"
        note = f"PSNR {psnr:.1f} dB"
    if mode == "L" and path.lower().endswith((".tif", ".tiff")):
        info = subprocess.run(["tiffinfo", path], capture_output=True, text=True, check=True).stdout
        if "Bits/Sample: 8" not in info or "Samples/Pixel: 1" not in info:
            return "FAIL tiffinfo: " + " ".join(info.split())
        note += ", tiffinfo 8-bit gray"
    return f"ok {seen} {note}"


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        for line in f:
            path, raw, width, height, mode, lossy = line.rstrip("\n").split("\t")
            try:
                result = check(path, raw, int(width), int(height), mode, lossy == "1")
            except Exception as e:  # a file Pillow cannot read is a result too
                result = f"FAIL {type(e).__name__}: {e}"
            print(path, result, flush=True)


if __name__ == "__main__":
    main()
