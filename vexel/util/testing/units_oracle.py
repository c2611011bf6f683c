#!/usr/bin/env python3
"""Twips and radians of random doubles, computed exactly.

  units_oracle.py N SEED OUT

OUT gets "x<TAB>twips<TAB>radians" rows, x and radians as float.hex. Twips
round x * 20 exactly (rational arithmetic, checked against Fraction), halves away from zero, clamped to int32,
NaN 0; radians are x * 3.14159265358979 / 180 in IEEE doubles, as written.
"""
import math
import random
import struct
import sys
from fractions import Fraction

INT32_MIN, INT32_MAX = -(2 ** 31), 2 ** 31 - 1


def twips(x):
    if math.isnan(x):
        return 0
    if math.isinf(x):
        return INT32_MAX if x > 0 else INT32_MIN
    # The exact rational x * 20 = 20 p / q (q a power of two), rounded as
    # floor(|x * 20| + 1/2) in integers: what Fraction would do, faster.
    p, q = x.as_integer_ratio()
    n = (40 * abs(p) + q) // (2 * q)
    n = n if p >= 0 else -n
    return max(INT32_MIN, min(INT32_MAX, n))


def twips_fraction(x):
    exact = Fraction(x) * 20
    n = math.floor(abs(exact) + Fraction(1, 2))
    return max(INT32_MIN, min(INT32_MAX, n if exact >= 0 else -n))


def radians(x):
    return x * 3.14159265358979 / 180


def values(count, rng):
    yield from (0.0, -0.0, 0.025, -0.025, 36.0, 0.49999999999999994 / 20, 1e308, -1e308, math.inf, -math.inf,
                math.nan, 107374182.375, 107374182.4, -107374182.4, -107374182.425, 180.0)
    for i in range(count):
        kind = i % 5
        if kind == 0:
            yield rng.uniform(-2000, 2000)
        elif kind == 1:
            # Halves of a twip, and their neighbours a few units away.
            x = (rng.randrange(-10 ** 7, 10 ** 7) + 0.5) / 20
            for _ in range(rng.randrange(-2, 3)):
                x = math.nextafter(x, math.inf)
            yield x
        elif kind == 2:
            yield rng.uniform(-1.1e8, 1.1e8)
        elif kind == 3:
            bits = rng.getrandbits(64)
            yield struct.unpack("<d", struct.pack("<Q", bits))[0]
        else:
            yield rng.choice([-1, 1]) * rng.randrange(0, 40) / 40 * 10 ** rng.randrange(-3, 6)


def main():
    count, seed, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    rng = random.Random(seed)
    # The integer form against Fraction itself, on a sample.
    for x in values(20000, random.Random(seed + 1)):
        if math.isfinite(x):
            assert twips(x) == twips_fraction(x), x
    with open(path, "w") as out:
        for x in values(count, rng):
            out.write(f"{x.hex()}\t{twips(x)}\t{radians(x).hex()}\n")


if __name__ == "__main__":
    main()
