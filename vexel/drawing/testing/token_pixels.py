#!/usr/bin/python3
"""Run by hand: the PDF drawer's bitmap tokens against `pdfimages -png`.

    token_pixels.py PROBE CORPUS WORK [PART OF A CORPUS PATH ...]

Every corpus file with images of more than 10 x 10 samples goes through
vexel_drawing_corpus_probe with PLOTMERE_PROBE_BITMAPS set (down-sampling
off, each token written at the image's own resolution) and through
`pdfimages -png -p`. Each unrotated, unclipped token is set beside its
image, in its colour model: where the page has as many tokens as images
the drawer places (more than 10 x 10 in one direction), the one at its
place in drawing order, else the nearest of the page's images of its size
(at most 50). Prints one row per
token (file, token, compared / clipped / rotated / no image of its size,
mean, pdfimages colour/bits) and the count within a mean of 2 levels.

Like for like: pdfimages writes the samples as they are, the drawer its
colours after colour management. So the DeviceGray samples go through
`transicc` first, from the drawer's source gray profile (gamma 1.8, D65
white, made here with lcms2) into sRGB, relative colorimetric, as CMYK
would. An image with a soft mask is set over white with its mask, as the
drawer's token is.

Last run (2026-12-17, main 826b16f): 148 of 3,259 tokens compared, 113
within a mean of 2 levels (84 before gray went through transicc and the
soft masks were applied). The 35 others: 12 JBIG2 images, where
poppler's decoding differs from ours and from mutool's (in 10 of them
our bitmap equals mutool's page render pixel for pixel, 6 of those with
every pixel inverted, as mutool's also is against poppler's); 21 tokens
of qpdf/inline-images.pdf, whose images are all placed turned by a right
angle (cm 0 b c 0), compared only where a token's size happens to equal
its image's; 1 CMYK palette (cmyk-image.pdf), which pdfimages converts
without a profile; 1 in images_1bit_grayscale.pdf, matched by size only
(its stencil masks make the counts differ)."""
import sys, os, subprocess, pathlib, csv, re, concurrent.futures, ctypes, ctypes.util, tempfile
import numpy as np
from PIL import Image
probe, corpus, work = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])


def gray_profile(path):
    """The drawer's DeviceGray source profile written to path through lcms2."""
    lcms = ctypes.CDLL(ctypes.util.find_library('lcms2') or 'liblcms2.so.2')
    class XyY(ctypes.Structure):
        _fields_ = [('x', ctypes.c_double), ('y', ctypes.c_double), ('Y', ctypes.c_double)]
    white = XyY()
    if not lcms.cmsWhitePointFromTemp(ctypes.byref(white), ctypes.c_double(6504)):
        raise SystemExit('lcms2 gives no D65 white')
    lcms.cmsBuildGamma.restype = ctypes.c_void_p
    lcms.cmsCreateGrayProfile.restype = ctypes.c_void_p
    curve = lcms.cmsBuildGamma(None, ctypes.c_double(1.8))
    profile = lcms.cmsCreateGrayProfile(ctypes.byref(white), ctypes.c_void_p(curve))
    if not profile or not lcms.cmsSaveProfileToFile(ctypes.c_void_p(profile), str(path).encode()):
        raise SystemExit('lcms2 cannot write the gray profile')
    lcms.cmsCloseProfile(ctypes.c_void_p(profile))
    lcms.cmsFreeToneCurve(ctypes.c_void_p(curve))


def gray_to_srgb():
    """The 256 gray levels through transicc into sRGB, as a 256 x 3 table."""
    with tempfile.TemporaryDirectory() as folder:
        icc = pathlib.Path(folder) / 'gray18.icc'
        gray_profile(icc)
        done = subprocess.run(['transicc', '-t1', '-c1', '-n', '-i' + str(icc), '-o*sRGB'],
                              input=''.join(f'{v}\n' for v in range(256)).encode(), capture_output=True,
                              timeout=120)
    rows = [[float(v) for v in line.split()] for line in done.stdout.decode().splitlines() if line.strip()]
    if done.returncode != 0 or len(rows) != 256 or any(len(r) != 3 for r in rows):
        raise SystemExit(f'transicc gave {len(rows)} rows: {done.stderr.decode()[:200]}')
    return np.clip(np.rint(np.array(rows)), 0, 255).astype(np.int32)


GRAY = gray_to_srgb()
only = sys.argv[4:]
pw = {}
for row in csv.DictReader(open(corpus/'passwords.tsv'), delimiter='\t'):
    pw.setdefault(row['file'], row['password'])
def files():
    for row in csv.DictReader(open(corpus/'manifest.tsv'), delimiter='\t'):
        if only and not any(o in row['file'] for o in only): continue
        yield row['file']
def listing(path, password):
    args = ['pdfimages', '-list'] + (['-upw', password] if password else []) + [str(path)]
    d = subprocess.run(args, capture_output=True, timeout=120)
    rows = []
    for line in d.stdout.decode('latin-1').splitlines()[2:]:
        c = line.split()
        if len(c) < 14: continue
        rows.append({'page': int(c[0]), 'num': int(c[1]), 'type': c[2], 'w': int(c[3]), 'h': int(c[4]), 'color': c[5], 'comp': int(c[6]), 'bpc': int(c[7]),
                     'object': int(c[10]) if c[10].isdigit() else None})
    return rows
def job(rel):
    path = corpus/rel; password = pw.get(rel, '')
    try:
        rows = listing(path, password)
    except Exception:
        return rel, []
    # A soft mask follows its image in the listing.
    masks = {r['num'] - 1: r['num'] for r in rows if r['type'] == 'smask'}
    # The drawer's tokens of a page come in drawing order, one for each
    # image it does not pass over as too small (at most 10 x 10).
    placed = [r for r in rows if r['type'] == 'image' and not (r['w'] <= 10 and r['h'] <= 10)]
    if not any(r['w'] > 10 and r['h'] > 10 for r in placed): return rel, []
    d = work / re.sub(r'[/ ]', '__', rel)
    (d/'ours').mkdir(parents=True, exist_ok=True); (d/'theirs').mkdir(parents=True, exist_ok=True)
    env = dict(os.environ, PLOTMERE_PROBE_BITMAPS=str(d/'ours'))
    try:
        # A folder already filled is compared again without the tools.
        if not any((d/'theirs').iterdir()):
          subprocess.run([probe, str(path)] + ([password] if password else []), env=env, capture_output=True, timeout=300)
          subprocess.run(['pdfimages', '-png', '-p'] + (['-upw', password] if password else []) + [str(path), str(d/'theirs'/'i')], capture_output=True, timeout=300)
    except Exception:
        return rel, []
    files_by_num = {}
    for f in sorted((d/'theirs').iterdir()):
        m = re.match(r'i-(\d+)-(\d+)\.png', f.name)
        if m: files_by_num[(int(m.group(1)), int(m.group(2)))] = f
    info_of = {r['num']: r for r in placed}
    # A palette of DeviceGray levels is gray for colour management as well.
    try:
        import pikepdf
        with pikepdf.open(path, password=password) as pdf:
            for r in placed:
                if r['color'] == 'index' and r['object'] is not None:
                    space = pdf.get_object(r['object'], 0).get('/ColorSpace')
                    if isinstance(space, pikepdf.Array) and len(space) > 1 and space[1] == pikepdf.Name.DeviceGray:
                        r['color'] = 'gray'
    except Exception:
        pass
    sized = {}
    for (page, num), g in files_by_num.items():
        if num in info_of:
            with Image.open(g) as im:
                sized.setdefault((page, im.size), []).append(num)
    tokens = {}
    for f in (d/'ours').iterdir():
        m = re.match(r'(\d+)_(\d+)_(-?\d+)_(-?\d+)_(\d)_(\d+)\.(p[gp]m)', f.name)
        if m: tokens.setdefault(int(m.group(1)), []).append((int(m.group(2)), int(m.group(5)), int(m.group(6)), f))
    def theirs(page, num, shape):
        g = files_by_num.get((page, num))
        if g is None: return None
        b = Image.open(g)
        if b.size != (shape[1], shape[0]): return None
        if info_of[num]['color'] == 'gray' and len(shape) == 3:
            b = GRAY[np.asarray(b.convert('L'))]
        else:
            b = np.asarray(b.convert('L' if len(shape) == 2 else 'RGB')).astype(np.int32)
        mask = files_by_num.get((page, masks.get(num, -1)))
        if mask is not None:
            with Image.open(mask) as m:
                alpha = np.asarray(m.convert('L').resize((shape[1], shape[0]), Image.BILINEAR)).astype(np.float64) / 255
            if b.ndim == 3:
                alpha = alpha[:, :, None]
            b = np.rint(b * alpha + 255 * (1 - alpha)).astype(np.int32)
        return b
    out = []
    for page, items in sorted(tokens.items()):
        items.sort()
        listed = sorted(r['num'] for r in placed if r['page'] == page)
        # The same count: each token is its image in order. Else the
        # nearest image of the token's size on the page.
        paired = len(listed) == len(items)
        for k, (index, clipped, rot, f) in enumerate(items):
            if clipped or rot:
                out.append((rel, f.name, 'clipped' if clipped else 'rotated', '', '')); continue
            a = np.asarray(Image.open(f)).astype(np.int32)
            candidates = [listed[k]] if paired else sized.get((page, (a.shape[1], a.shape[0])), [])[:50]
            best = None
            for num in candidates:
                b = theirs(page, num, a.shape)
                if b is None: continue
                diff = float(np.abs(a - b).mean())
                if best is None or diff < best[0]: best = (diff, num, info_of[num]['color'], info_of[num]['bpc'])
            if best is None:
                out.append((rel, f.name, 'not at its image\'s size' if paired else 'no image of its size', '', ''))
            else:
                out.append((rel, f.name, 'compared', f'{best[0]:.2f}', f'{best[2]}/{best[3]}'))
    return rel, out
res = []
with concurrent.futures.ThreadPoolExecutor(3) as ex:
    for rel, out in ex.map(job, list(files())):
        res.extend(out)
for r in res: print(*r, sep='\t')
cmp = [r for r in res if r[2] == 'compared']
good = [r for r in cmp if float(r[3]) <= 2]
print(f'# {len(res)} tokens, {len(cmp)} compared, {len(good)} within a mean of 2 levels', file=sys.stderr)
