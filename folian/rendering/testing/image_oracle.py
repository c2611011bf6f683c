#!/usr/bin/env python3
"""Expected spans of the image and stencil generators, in plain Python
integers (and the doubles AGG's interpolator transforms with).

Writes one case a line:
    kind family width height polarity | fill | matrix | x y len | data | expected
kind 0 image nearest, 1 image filtered, 2 stencil nearest, 3 stencil
filtered; family 0 gray, 1 RGB, 2 CMYK (channels 1, 3, 4). The matrix maps
device pixels to image samples (sx shy shx sy tx ty, as float.hex). Image
data are the cached pixels (the identity conversion of a device space);
stencil data are packed 1-bit rows, possibly cut short (missing bytes read
as 0 bits). Expected: per pixel the colour channels then the alpha, hex.

Usage: image_oracle.py SEED COUNT LUT OUT
LUT holds AGG's 512 bilinear weights, one a line.
"""
import math
import random
import sys

CHANNELS = [1, 3, 4]


def c_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def c_mod(a, b):
    return a - c_div(a, b) * b


def iround(v):
    return int(v - 0.5) if v < 0 else int(v + 0.5)


def uround(v):
    return int(v + 0.5)


def transform(m, x, y):
    sx, shy, shx, sy, tx, ty = m
    return x * sx + y * shx + tx, x * shy + y * sy + ty


class Dda2:
    def __init__(self, y1, y2, count):
        self.cnt = 1 if count <= 0 else count
        self.lft = c_div(y2 - y1, self.cnt)
        self.rem = c_mod(y2 - y1, self.cnt)
        self.mod = self.rem
        self.y = y1
        if self.mod <= 0:
            self.mod += count
            self.rem += count
            self.lft -= 1
        self.mod -= count

    def step(self):
        self.mod += self.rem
        self.y += self.lft
        if self.mod > 0:
            self.mod -= self.cnt
            self.y += 1


def positions(m, x, y, n):
    """AGG's span_interpolator_linear from the pixel centres."""
    fx, fy = x + 0.5, y + 0.5
    tx, ty = transform(m, fx, fy)
    x1, y1 = iround(tx * 256), iround(ty * 256)
    tx, ty = transform(m, fx + n, fy)
    x2, y2 = iround(tx * 256), iround(ty * 256)
    dx, dy = Dda2(x1, x2, n), Dda2(y1, y2, n)
    out = []
    for _ in range(n):
        out.append((dx.y, dy.y))
        dx.step()
        dy.step()
    return out


def radii(m):
    """span_image_resample_affine::prepare with scale limit 200, blur 1."""
    sx, shy, shx, sy, _, _ = m
    scale_x = math.sqrt(sx * sx + shx * shx)
    scale_y = math.sqrt(shy * shy + sy * sy)
    if scale_x * scale_y > 200.0:
        xy = scale_x * scale_y
        scale_x = scale_x * 200.0 / xy
        scale_y = scale_y * 200.0 / xy
    scale_x = min(max(scale_x, 1.0), 200.0)
    scale_y = min(max(scale_y, 1.0), 200.0)
    scale_x, scale_y = max(scale_x * 1.0, 1.0), max(scale_y * 1.0, 1.0)
    return (uround(scale_x * 256), uround(scale_y * 256), uround(1.0 / scale_x * 256), uround(1.0 / scale_y * 256))


def clamp(v, lo, hi):
    return lo if v < lo else hi if v > hi else v


def resample(sample, n, px, py, r, lut):
    """Steps 1 to 4: window origin, start weights, accumulators from 8192,
    each channel divided by the weight sum and clamped."""
    rx, ry, rxi, ryi = r
    wx = px + 128 - (2 * rx) // 2
    wy = py + 128 - (2 * ry) // 2
    acc = [8192] * n
    total = 0
    yh = ((255 - (wy & 255)) * ryi) >> 8
    xh0 = ((255 - (wx & 255)) * rxi) >> 8
    sy = wy >> 8
    while True:
        wyw = lut[yh]
        xh = xh0
        sx = wx >> 8
        while True:
            w = (wyw * lut[xh] + 8192) >> 14
            v = sample(sx, sy)
            for c in range(n):
                acc[c] += v[c] * w
            total += w
            xh += rxi
            if xh >= 512:
                break
            sx += 1
        yh += ryi
        if yh >= 512:
            break
        sy += 1
    if total == 0:
        return list(sample(px >> 8, py >> 8))
    return [clamp(c_div(a, total), 0, 255) for a in acc]


def random_matrix(rng, filtered):
    angle = rng.uniform(0, 2 * math.pi)
    if filtered:
        sx, sy = rng.uniform(0.6, 3.2), rng.uniform(0.6, 3.2)
    else:
        sx, sy = rng.uniform(0.05, 4.0), rng.uniform(0.05, 4.0)
    shear = rng.uniform(-0.4, 0.4)
    c, s = math.cos(angle), math.sin(angle)
    m = [c * sx, s * sy, -s * sx + shear, c * sy, rng.uniform(-6, 6), rng.uniform(-6, 6)]
    if rng.random() < 0.1:
        m[1] = m[2] = 0.0  # upright, the common case
    return m


def one_case(rng, kind, family, polarity):
    n = CHANNELS[family]
    w, h = rng.randint(1, 11), rng.randint(1, 11)
    fill = [rng.randrange(256) for _ in range(3)] if kind >= 2 else []
    m = random_matrix(rng, kind in (1, 3))
    x, y = rng.randint(-6, 14), rng.randint(-6, 14)
    length = rng.randint(1, 8 if kind in (1, 3) else 24)
    if kind < 2:
        data = [rng.randrange(256) for _ in range(w * h * n)]

        def sample(sx, sy):
            sx, sy = clamp(sx, 0, w - 1), clamp(sy, 0, h - 1)
            p = (sy * w + sx) * n
            return data[p:p + n]
    else:
        stride = (w + 7) // 8
        full = stride * h
        size = full if rng.random() < 0.7 else rng.randint(1, full)
        data = [rng.randrange(256) for _ in range(size)]

        def sample(sx, sy):
            sx, sy = clamp(sx, 0, w - 1), clamp(sy, 0, h - 1)
            i = sy * stride + sx // 8
            bit = (data[i] >> (7 - sx % 8)) & 1 if i < len(data) else 0
            return [255 if bit else 0]
    out = []
    r = radii(m)
    for px, py in positions(m, x, y, length):
        if kind == 0:
            out += sample(px >> 8, py >> 8) + [255]
        elif kind == 1:
            out += resample(sample, n, px, py, r, LUT) + [255]
        elif kind == 2:
            v = sample(px >> 8, py >> 8)[0]
            out += fill + [v if polarity == 255 else 255 - v]
        else:
            v = resample(sample, 1, px, py, r, LUT)[0]
            out += fill + [v if polarity == 255 else 255 - v]
    hexes = lambda values: ''.join('%02x' % v for v in values) or '-'
    return '%d %d %d %d %d | %s | %s | %d %d %d | %s | %s' % (
        kind, family, w, h, polarity, ' '.join(map(str, fill)) or '-', ' '.join(float.hex(v) for v in m), x, y,
        length, hexes(data), hexes(out))


def main():
    global LUT
    seed, count, lut, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
    with open(lut) as f:
        LUT = [int(v) for v in f.read().split()]
    assert len(LUT) == 512
    rng = random.Random(seed)
    with open(out, 'w') as f:
        for kind in range(4):
            for family, polarity in ([(0, 0), (1, 0), (2, 0)] if kind < 2 else [(1, 0), (1, 255)]):
                for _ in range(count):
                    f.write(one_case(rng, kind, family, polarity) + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
