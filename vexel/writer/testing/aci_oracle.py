#!/usr/bin/env python3
"""The AutoCAD Color Index palette and nearest indexes, for the writer's tests.

  aci_oracle.py table OURS       OURS: "index r g b" rows (float.hex) for 1..255.
      Checks them against the palette rule with its exceptions, computed
      here, and prints "rule mismatches N", then one "ezdxf I R G B" row for
      every entry where ezdxf.colors.DXF_DEFAULT_COLORS differs from ours
      truncated (I, then ezdxf's channels).
  aci_oracle.py nearest OURS     OURS: 2^24 bytes, our index for each colour
      0xRRGGBB in order. Prints "mismatches N" against a numpy brute force over
      the rule's palette (square roots of the distances, the lowest index on
      equal distances), with the first few mismatching colours, then "sample mismatches N" of the
      blocked brute force against a plain one over all entries on 50,000
      random colours.

The brute force visits, for each 8x8x8 block of colours, every entry that
can be nearest anywhere in the block: those whose distance to the block is
at most the smallest farthest distance of any entry to it (with a margin far
above rounding). An entry beyond that bound is strictly farther than some
other at every colour of the block, so leaving it out changes no answer.
"""
import sys

import numpy

EXCEPTIONS = {103.59375: 103.6065, 23.90625: 23.919, 145.03125: 145.044, 33.46875: 33.4815}


def rule_palette():
    pal = numpy.full((256, 3), 1e6)  # entry 0 never wins
    first = [(255, 0, 0), (255, 255, 0), (0, 255, 0), (0, 255, 255), (0, 0, 255), (255, 0, 255),
             (255, 255, 255), (128, 128, 128), (192, 192, 192)]
    for i, rgb in enumerate(first, 1):
        pal[i] = rgb
    for n in range(10, 250):
        k, p = n // 10 - 1, n % 10
        hue = 15 * k
        s, q = hue // 60, (hue % 60) / 60
        rgb = [(1, q, 0), (1 - q, 1, 0), (0, 1, q), (0, 1 - q, 1), (q, 0, 1), (1, 0, 1 - q)][s]
        brightness = [1.0, 0.65, 0.5, 0.3, 0.15][p // 2]
        channels = []
        for c in rgb:
            if p % 2 == 1:
                c = 0.5 + 0.5 * c
            v = 255 * brightness * c
            channels.append(EXCEPTIONS.get(v, v))
        pal[n] = channels
    pal[186] = (10.125, 0, 76.5)
    for i, v in enumerate([51, 91, 132, 173, 214, 255], 250):
        pal[i] = (v, v, v)
    return pal


def check_table(ours_path):
    ours = numpy.zeros((256, 3))
    for line in open(ours_path):
        i, *rgb = line.split()
        ours[int(i)] = [float.fromhex(x) for x in rgb]
    pal = rule_palette()
    mismatches = [i for i in range(1, 256) if not numpy.array_equal(ours[i], pal[i])]
    print(f"rule mismatches {len(mismatches)}")
    for i in mismatches[:10]:
        print(f"rule {i} {pal[i].tolist()} ours {ours[i].tolist()}")
    import ezdxf.colors
    for i in range(1, 256):
        theirs = ezdxf.colors.int2rgb(ezdxf.colors.DXF_DEFAULT_COLORS[i])
        truncated = tuple(int(c) for c in ours[i])
        if tuple(theirs) != truncated:
            print(f"ezdxf {i} {theirs[0]} {theirs[1]} {theirs[2]} ours {ours[i].tolist()}")


def brute_force():
    pal = rule_palette()[1:]
    size, count = 8, 32  # blocks of 8x8x8 colours, 32 along each axis
    lo = numpy.arange(0, 256, size, dtype=float)
    hi = lo + size - 1
    # Per axis and block start: squared gap to the box and squared farthest
    # distance, for every entry.
    gap = [numpy.maximum(numpy.maximum(lo[:, None] - pal[None, :, a], pal[None, :, a] - hi[:, None]), 0) ** 2
           for a in range(3)]
    far = [numpy.maximum(numpy.abs(pal[None, :, a] - lo[:, None]), numpy.abs(pal[None, :, a] - hi[:, None])) ** 2
           for a in range(3)]
    near_bound = numpy.sqrt(gap[0][:, None, None] + gap[1][None, :, None] + gap[2][None, None, :])
    far_bound = numpy.sqrt(far[0][:, None, None] + far[1][None, :, None] + far[2][None, None, :]).min(axis=-1)
    candidate = (near_bound <= far_bound[..., None] + 1e-6).reshape(-1, 255)
    widths = candidate.sum(axis=1)
    # Candidate entries of each block in index order (first the candidates).
    order = numpy.argsort(~candidate, axis=1, kind="stable")
    block_lo = numpy.stack(numpy.meshgrid(lo, lo, lo, indexing="ij"), axis=-1).reshape(-1, 3)
    offsets = numpy.arange(size, dtype=float)
    answers = numpy.zeros((count ** 3, size, size, size), dtype=numpy.uint8)
    # Blocks with the same number of candidates go together, in chunks.
    for width in numpy.unique(widths):
        blocks = numpy.nonzero(widths == width)[0]
        step = max(1, (1 << 23) // (size ** 3 * width))
        for first in range(0, blocks.size, step):
            chunk = blocks[first:first + step]
            index = order[chunk, :width]  # (blocks, width)
            e = pal[index]  # (blocks, width, 3)
            d = [block_lo[chunk, a, None, None] + offsets[None, :, None] - e[:, None, :, a] for a in range(3)]
            sq = [x * x for x in d]  # (blocks, 8, width)
            total = (sq[0][:, :, None, None, :] + sq[1][:, None, :, None, :]) + sq[2][:, None, None, :, :]
            best = numpy.argmin(numpy.sqrt(total), axis=-1)  # the first of equal roots
            answers[chunk] = numpy.take_along_axis(index[:, None, None, None, :], best[..., None], axis=-1)[..., 0] + 1
    # Block-major to colour order 0xRRGGBB.
    return answers.reshape(count, count, count, size, size, size).transpose(0, 3, 1, 4, 2, 5).reshape(-1)


def check_nearest(ours_path):
    ours = numpy.fromfile(ours_path, dtype=numpy.uint8)
    if ours.size != 1 << 24:
        print(f"mismatches -1 (read {ours.size} answers)")
        return
    theirs = brute_force()
    bad = numpy.nonzero(ours != theirs)[0]
    print(f"mismatches {bad.size}")
    for c in bad[:10]:
        print(f"colour {c:06X}: ours {ours[c]}, brute force {theirs[c]}")
    # The plain brute force over all 255 entries, on a sample, for the
    # blocked one's bound.
    pal = rule_palette()[1:]
    sample = numpy.random.default_rng(20261216).integers(0, 1 << 24, 50000)
    rgb = [((sample >> shift) & 0xFF).astype(float)[:, None] for shift in (16, 8, 0)]
    distances = numpy.sqrt(((rgb[0] - pal[:, 0]) ** 2 + (rgb[1] - pal[:, 1]) ** 2) + (rgb[2] - pal[:, 2]) ** 2)
    plain = numpy.argmin(distances, axis=1) + 1
    print(f"sample mismatches {int((plain != theirs[sample]).sum())}")


def main():
    {"table": check_table, "nearest": check_nearest}[sys.argv[1]](sys.argv[2])


if __name__ == "__main__":
    main()
