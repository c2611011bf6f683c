#!/usr/bin/python3
"""Run by hand: the PDF drawer's bitmap tokens against `pdfimages -png`.

    token_pixels.py PROBE CORPUS WORK [PART OF A CORPUS PATH ...]

Every corpus file with images of more than 10 x 10 samples goes through
vexel_drawing_corpus_probe with PLOTMERE_PROBE_BITMAPS set (down-sampling
off, each token written at the image's own resolution) and through
`pdfimages -png -p`. Each unrotated, unclipped token is set beside its
image, in its colour model: where the page has as many tokens as images
and stencil masks the drawer places (more than 10 x 10 in one direction),
the one at its place in drawing order, else the nearest of the page's
images of its size (at most 50). A token that is not at its image's size
(turned by a right angle, or scaled unevenly: the drawer's resolution
pairs the samples with the larger of the two ratios) is compared through
the image's matrix, read from the page's content with pikepdf: each
token pixel's centre mapped back to its sample. Prints one row per token
(file, token, compared / clipped / not at its image's size / ..., mean,
pdfimages colour/bits and how) and the count within a mean of 2 levels.

Like for like: pdfimages writes the samples as they are, the drawer its
colours after colour management. So the DeviceGray samples go through
`transicc` first, from the drawer's source gray profile (gamma 1.8, D65
white, made here with lcms2) into sRGB, relative colorimetric, and a CMYK
palette through `transicc` from the drawer's CMYK profile (pdfimages
converts it without one). An image with a soft mask is set over white
with its mask, as the drawer's token is; a stencil mask's token is its
painted samples, black on white, read with pikepdf. pdfimages writes the
inline images of qpdf/inline-images.pdf blank (2,866 of its 2,867; the
samples inflated by hand and both page renders show white glyphs on
black), so pikepdf's decode stands in where pdfimages' file is blank.

Last run (2026-12-17, main 8a75c13): 3,248 of 3,261 tokens compared,
3,233 within a mean of 2 levels (148 and 113 before the matrix, the
stencils and the CMYK palette). The 15 others, each checked by hand:
- 12 JBIG2 images of the pdf.js conformance files, which all encode one
  399 x 400 picture. Our filter gives jbig2dec's decode (the library
  beneath it; `jbig2dec -e` on the stream gives the same pixels) in all
  12. In 3 poppler writes a blank image where jbig2dec and mutool give
  the picture (halftone-skip-grid, -template1, symhuffuncompressed-
  texthuff); jbig2_file_header's stream carries a file header, which
  jbig2dec reads in file mode and poppler and mutool do not; in
  refine-page-subrect jbig2dec's picture differs from poppler's (6.20).
  In 7 jbig2dec 0.19 stops with a fatal error (an intermediate generic
  region is not implemented: refine-template1, refine-customat-tpgron,
  trailing-7fff-stripped-harder-refine; Huffman tables: texthuffrefine,
  -custompos, -customsize, symhuffrefine-textrefine): the token is blank
  or partial, mutool's black; poppler gives the picture. Pixels lost in
  the decoding library, not in the drawer.
- issue6621: the image's /Mask is a 1-bit image without ImageMask true.
  The renderer reads it as a stencil mask (0 paints), mutool and poppler
  as 1 paints, so the token is the image masked the other way (with
  /Decode [1 0] added to the mask the token shows the seal).
- 2 tokens of qpdf/inline-images.pdf enlarged 1.5 times (3.15): edges one
  pixel apart, the resampling's phase.
Not compared: 2 clipped, 2 inline or CCITT stencil masks without a decode
here, 9 not at their size whose page draws through forms or whose
images pikepdf does not decode (bug1065245, GeoTopo pages 24, 25, 31)."""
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
CMYK_PROFILE = pathlib.Path(probe).resolve().parents[1] / 'lib' / 'ICCs' / 'ISOcoated_v2_bas.ICC'


def cmyk_to_srgb(table):
    """CMYK entries (n x 4 bytes) through transicc from the drawer's CMYK
    profile into sRGB, relative colorimetric."""
    done = subprocess.run(['transicc', '-t1', '-c0', '-n', '-i' + str(CMYK_PROFILE), '-o*sRGB'],
                          input=''.join(' '.join(f'{v * 100 / 255:.4f}' for v in row) + '\n' for row in table).encode(),
                          capture_output=True, timeout=120)
    rows = [[float(v) for v in line.split()] for line in done.stdout.decode().splitlines() if line.strip()]
    if done.returncode != 0 or len(rows) != len(table):
        raise SystemExit(f'transicc gave {len(rows)} rows for {len(table)}: {done.stderr.decode()[:200]}')
    return np.clip(np.rint(np.array(rows)), 0, 255).astype(np.int32)


def mul(m, n):
    a, b, c, d, e, f = m
    A, B, C, D, E, F = n
    return (a * A + b * C, a * B + b * D, c * A + d * C, c * B + d * D, e * A + f * C + E, e * B + f * D + F)


def page_images(pdf, number):
    """The images of a page's own content in drawing order (forms left
    out): (the image, whether inline, its matrix into default space), or
    None when the page draws a form or has a Rotate or a moved origin."""
    import pikepdf
    page = pdf.pages[number - 1]
    box = [float(v) for v in page.mediabox]
    if int(page.obj.get('/Rotate', 0)) % 360 or box[0] or box[1]:
        return None
    xobjects = page.Resources.get('/XObject', pikepdf.Dictionary())
    ctm, stack, found = (1, 0, 0, 1, 0, 0), [], []
    for operands, op in pikepdf.parse_content_stream(page):
        name = str(op)
        if name == 'q':
            stack.append(ctm)
        elif name == 'Q' and stack:
            ctm = stack.pop()
        elif name == 'cm':
            ctm = mul(tuple(float(v) for v in operands), ctm)
        elif name == 'INLINE IMAGE':
            found.append((operands[0], True, ctm))
        elif name == 'Do':
            x = xobjects.get(str(operands[0]))
            if x is None:
                continue
            if x.get('/Subtype') != pikepdf.Name.Image:
                return None
            found.append((x, False, ctm))
    return found, box[3]


def decoded(image, inline, gray):
    """pikepdf's decode of an image as 8-bit samples (L or RGB)."""
    from pikepdf import PdfImage
    im = (image if inline else PdfImage(image)).as_pil_image()
    return np.asarray(im.convert('L' if gray else 'RGB')).astype(np.int32)


def through_matrix(samples, m, box, page_height, shape):
    """The samples at the centres of a token's pixels: each pixel of the
    box (y down) mapped back through the image matrix to its sample."""
    h, w = samples.shape[:2]
    x1, y1, x2, y2 = box
    a, b, c, d, e, f = m
    det = a * d - b * c
    px = (np.arange(shape[1]) + 0.5) / shape[1] * (x2 - x1) + x1
    py = page_height - ((np.arange(shape[0]) + 0.5) / shape[0] * (y2 - y1) + y1)
    X, Y = np.meshgrid(px, py)
    u = ((X - e) * d - (Y - f) * c) / det
    v = (-(X - e) * b + (Y - f) * a) / det
    return samples[np.clip(((1 - v) * h).astype(int), 0, h - 1), np.clip((u * w).astype(int), 0, w - 1)]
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
    # Stencil masks make tokens as well.
    placed = [r for r in rows if r['type'] in ('image', 'stencil') and not (r['w'] <= 10 and r['h'] <= 10)]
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
    # A CMYK palette goes through transicc from the drawer's CMYK profile
    # (pdfimages converts it without one), each index looked up in it. A
    # stencil mask's token is its painted samples in black on white.
    own = {}
    try:
        import pikepdf
        with pikepdf.open(path, password=password) as pdf:
            for r in placed:
                if r['object'] is None:
                    continue
                image = pdf.get_object(r['object'], 0)
                space = image.get('/ColorSpace')
                if r['color'] == 'index':
                    if isinstance(space, pikepdf.Array) and len(space) > 1 and space[1] == pikepdf.Name.DeviceGray:
                        r['color'] = 'gray'
                    elif (isinstance(space, pikepdf.Array) and len(space) > 3 and space[1] == pikepdf.Name.DeviceCMYK
                          and r['bpc'] == 8):
                        table = space[3].read_bytes() if isinstance(space[3], pikepdf.Stream) else bytes(space[3])
                        palette = cmyk_to_srgb(np.frombuffer(table, np.uint8)[:len(table) // 4 * 4].reshape(-1, 4))
                        index = np.frombuffer(image.read_bytes(), np.uint8)[:r['w'] * r['h']].reshape(r['h'], r['w'])
                        own[r['num']] = palette[np.minimum(index, len(palette) - 1)]
                elif r['type'] == 'stencil' and r['bpc'] == 1:
                    bits = np.unpackbits(np.frombuffer(image.read_bytes(), np.uint8).reshape(r['h'], -1), axis=1)
                    decode = image.get('/Decode')
                    painted = bits[:, :r['w']] == (1 if decode is not None and float(decode[0]) == 1 else 0)
                    own[r['num']] = np.where(painted, 0, 255).astype(np.int32)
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
        if num in own:
            b = own[num]
            if b.shape[:2] != shape[:2]: return None
            if b.ndim == 2 and len(shape) == 3: b = np.repeat(b[:, :, None], 3, axis=2)
            return b if b.ndim == len(shape) else None
        if info_of[num]['type'] == 'stencil': return None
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
    boxes = {}
    if (d/'ours'/'boxes.tsv').exists():
        for line in open(d/'ours'/'boxes.tsv'):
            cells = line.split('\t')
            boxes[cells[0]] = tuple(float(v) for v in cells[1:5])
    walked = {}
    def matrices(page):
        """The page's images in drawing order with their matrices, as the
        drawer places them (more than 10 x 10 in one direction), or None."""
        if page not in walked:
            walked[page] = None
            try:
                import pikepdf
                with pikepdf.open(path, password=password) as pdf:
                    got = page_images(pdf, page)
                    if got is not None:
                        found, height = got
                        kept = []
                        for image, inline, m in found:
                            entries = image.obj if inline else image
                            w = int(entries.get('/W', entries.get('/Width', 0)))
                            h = int(entries.get('/H', entries.get('/Height', 0)))
                            if not (w <= 10 and h <= 10):
                                kept.append((decoded(image, inline, True), decoded(image, inline, False), m))
                        walked[page] = (kept, height)
            except Exception:
                walked[page] = None
        return walked[page]
    def turned(page, k, num, f, a):
        """A token that is not at its image's size (turned by a right
        angle, whose resolution pairs the samples with the other side):
        the peer's samples mapped through the image's matrix. pdfimages
        writes some inline images blank; pikepdf's decode stands in then."""
        walk = matrices(page)
        if walk is None or f.name not in boxes or len(walk[0]) != len(tokens[page]):
            return None
        gray_samples, rgb_samples, m = walk[0][k]
        g = files_by_num.get((page, num))
        if g is None:
            return None
        with Image.open(g) as im:
            peer = np.asarray(im.convert('L')).astype(np.int32)
        source = 'pdfimages'
        if (peer == 255).all() and not (gray_samples == 255).all():
            peer, source = gray_samples, 'pikepdf'
        if peer.shape != gray_samples.shape:
            return None
        if a.ndim == 3:
            with Image.open(g) as im:
                peer = GRAY[peer] if info_of[num]['color'] == 'gray' else np.asarray(im.convert('RGB')).astype(np.int32)
            if source == 'pikepdf':
                peer = GRAY[gray_samples] if info_of[num]['color'] == 'gray' else rgb_samples
        mask = files_by_num.get((page, masks.get(num, -1)))
        if mask is not None:
            with Image.open(mask) as im:
                alpha = np.asarray(im.convert('L').resize((peer.shape[1], peer.shape[0]), Image.BILINEAR)) / 255.0
            if peer.ndim == 3:
                alpha = alpha[:, :, None]
            peer = np.rint(peer * alpha + 255 * (1 - alpha)).astype(np.int32)
        b = through_matrix(peer, m, boxes[f.name], walk[1], a.shape)
        return float(np.abs(a - b).mean()), source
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
            # An image placed turned by a right angle lies turned in its
            # token: compared through its matrix.
            walk = matrices(page) if paired else None
            if walk is not None and len(walk[0]) == len(items):
                m = walk[0][k][2]
                if abs(m[0]) < 1e-9 and abs(m[3]) < 1e-9:
                    got = turned(page, k, listed[k], f, a)
                    if got is not None:
                        info = info_of[listed[k]]
                        out.append((rel, f.name, 'compared', f'{got[0]:.2f}',
                                    f"{info['color']}/{info['bpc']} turned, through its matrix, {got[1]}"))
                        continue
            candidates = [listed[k]] if paired else sized.get((page, (a.shape[1], a.shape[0])), [])[:50]
            best = None
            for num in candidates:
                b = theirs(page, num, a.shape)
                if b is None: continue
                diff = float(np.abs(a - b).mean())
                if best is None or diff < best[0]: best = (diff, num, info_of[num]['color'], info_of[num]['bpc'])
            if best is None and paired:
                # Scaled unevenly, the token has the larger resolution in
                # both directions: through its matrix as well.
                got = turned(page, k, listed[k], f, a)
                if got is not None:
                    info = info_of[listed[k]]
                    out.append((rel, f.name, 'compared', f'{got[0]:.2f}',
                                f"{info['color']}/{info['bpc']} resampled, through its matrix, {got[1]}"))
                    continue
            if best is None and paired and info_of[listed[k]]['type'] == 'stencil':
                out.append((rel, f.name, 'a stencil mask without a decode of its own (inline or filtered)', '', ''))
            elif best is None:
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
