#!/usr/bin/env python3
"""Expected bytes of the span blenders, in plain Python integers.

Writes one case a line:
    name format op len | pixels | masks | covers | colours | expected
format 0..5 is gray+alpha, gray, RGB+alpha, RGB, CMYK+alpha, CMYK; op 0 a
solid span (one colour), 1 a colour span (one colour a pixel). A colour is
its channels then its alpha. The span goes through the mask adaptor: each
cover is first combined with its mask byte.

Usage: blend_oracle.py SEED COUNT OUT
"""
import random
import sys

# (colour channels, alpha byte) per format, in the target order.
FORMATS = [(1, True), (1, False), (3, True), (3, False), (4, True), (4, False)]


def weight(alpha, cover):
    return (alpha * (cover + 1)) >> 8


def channel(p, s, w):
    return (p * 256 + w * (s - p)) >> 8


def composite(a, w):
    return a + w - ((a * w + 255) >> 8)


def combine(mask, cover):
    return (mask * cover + 255) >> 8


def paint(pixel, colour, w, channels, alpha):
    out = list(pixel)
    if w == 255:
        out[:channels] = colour[:channels]
        if alpha:
            out[channels] = 255
    else:
        for i in range(channels):
            out[i] = channel(pixel[i], colour[i], w)
        if alpha:
            out[channels] = composite(pixel[channels], w)
    return out


def run(fmt, op, pixels, masks, covers, colours):
    channels, alpha = FORMATS[fmt]
    width = channels + (1 if alpha else 0)
    out = []
    for i in range(len(masks)):
        pixel = pixels[i * width:(i + 1) * width]
        colour = colours[0] if op == 0 else colours[i]
        if colour[channels] == 0:
            out += pixel
            continue
        w = weight(colour[channels], combine(masks[i], covers[i]))
        out += paint(pixel, colour, w, channels, alpha)
    return out


def line(name, fmt, op, pixels, masks, covers, colours):
    expected = run(fmt, op, pixels, masks, covers, colours)
    fields = [name, fmt, op, len(masks), "|"] + pixels + ["|"] + masks + ["|"] + covers + ["|"]
    for c in colours:
        fields += c
    fields += ["|"] + expected
    return " ".join(str(f) for f in fields)


def check_part_figures():
    """The figures the text states, from the formulas above."""
    assert weight(255, 255) == 255 and weight(255, 254) == 254
    assert channel(0, 255, 254) == 253 and composite(0, 254) == 254
    assert weight(255, 128) == 128 and channel(100, 200, 128) == 150
    assert composite(0, 128) == 128 and composite(128, 128) == 192
    assert channel(255, 0, 128) == 127 and channel(0, 255, 128) == 127
    assert all(composite(255, w) == 255 for w in range(256))
    assert channel(200, 0, 128) == 100
    assert weight(255, 127) == 127 and channel(0, 255, 127) == 126
    assert all(combine(255, c) == c for c in range(256))


def edge_cases():
    """Both texts' edge cases, each in every format where it applies."""
    rows = []
    for fmt, (ch, alpha) in enumerate(FORMATS):
        w = ch + (1 if alpha else 0)

        def px(value, a):
            return [value] * ch + ([a] if alpha else [])

        def col(value, a):
            return [value] * ch + [a]

        rows.append(line("opaque-full-cover", fmt, 0, px(17, 3), [255], [255], [col(200, 255)]))
        rows.append(line("opaque-cover-254", fmt, 0, px(0, 0), [255], [254], [col(255, 255)]))
        rows.append(line("cover-128", fmt, 0, px(100, 0) + px(100, 128), [255, 255], [128, 128], [col(200, 255)]))
        rows.append(line("round-down-both-ways", fmt, 0, px(255, 0) + px(0, 0), [255, 255], [128, 128],
                         [col(0, 255)]))
        rows.append(line("round-down-up", fmt, 0, px(0, 0), [255], [128], [col(255, 255)]))
        rows.append(line("cover-0", fmt, 0, px(90, 40), [255], [0], [col(10, 255)]))
        rows.append(line("alpha-0-solid", fmt, 0, px(90, 40) * 3, [255] * 3, [0, 128, 255], [col(10, 0)]))
        rows.append(line("alpha-0-colour", fmt, 1, px(90, 40) * 3, [255] * 3, [0, 128, 255],
                         [col(10, 0), col(20, 0), col(30, 0)]))
        rows.append(line("alpha-255-stays", fmt, 0, px(9, 255) * 3, [255] * 3, [1, 77, 254], [col(250, 200)]))
        rows.append(line("alpha-128-full-cover", fmt, 0, px(0, 0) + px(200, 0), [255, 255], [255, 255],
                         [col(255, 128)]))
        rows.append(line("gray-over-white", fmt, 0, px(255, 0), [255], [255], [col(0, 255)]))
        rows.append(line("cover-127", fmt, 0, px(0, 0), [255], [127], [col(255, 255)]))
        rows.append(line("colour-alpha-at-full-cover", fmt, 1, px(0, 0) * 2, [255, 255], [255, 200],
                         [col(255, 100), col(255, 255)]))
        rows.append(line("copy-over-alpha-0", fmt, 1, px(200, 0), [255], [255], [col(0, 255)]))
        rows.append(line("mask-0", fmt, 0, px(30, 30), [0], [255], [col(220, 255)]))
    return rows


def combines():
    """Every (mask, cover): on gray+alpha over alpha 0 the alpha byte is the
    combined cover itself."""
    rows = []
    for m in range(256):
        masks = [m] * 256
        covers = list(range(256))
        rows.append(line("combine", 0, 0, [0, 0] * 256, masks, covers, [[0, 255]]))
    return rows


def seeded(seed, count):
    rng = random.Random(seed)
    rows = []
    special = [0, 1, 2, 127, 128, 129, 253, 254, 255]

    def byte():
        return rng.choice(special) if rng.random() < 0.3 else rng.randrange(256)

    made = 0
    while made < count:
        fmt = rng.randrange(6)
        op = rng.randrange(2)
        n = rng.randint(1, 8)
        ch, alpha = FORMATS[fmt]
        w = ch + (1 if alpha else 0)
        pixels = [byte() for _ in range(n * w)]
        masks = [255 if rng.random() < 0.5 else byte() for _ in range(n)]
        covers = [byte() for _ in range(n)]
        colours = [[byte() for _ in range(ch + 1)] for _ in range(1 if op == 0 else n)]
        rows.append(line("seeded", fmt, op, pixels, masks, covers, colours))
        made += n
    return rows


def main():
    seed, count, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    check_part_figures()
    rows = edge_cases() + combines() + seeded(seed, count)
    with open(out, "w") as f:
        f.write("\n".join(rows) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
