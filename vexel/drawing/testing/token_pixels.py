#!/usr/bin/python3
"""Run by hand: the PDF drawer's bitmap tokens against `pdfimages -png`.

    token_pixels.py PROBE CORPUS WORK [PART OF A CORPUS PATH ...]

Every corpus file with images of more than 10 x 10 samples goes through
vexel_drawing_corpus_probe with PLOTMERE_PROBE_BITMAPS set (down-sampling
off, each token written at the image's own resolution) and through
`pdfimages -png -p`. Each unrotated, unclipped token is set beside the
images of its page that have its size (at most 50), in its colour model,
and the smallest mean difference of levels is kept. Prints one row per
token (file, token, compared / clipped / rotated / no image of its size,
mean, pdfimages colour/bits) and the count within a mean of 2 levels."""
import sys, os, subprocess, pathlib, csv, re, concurrent.futures
import numpy as np
from PIL import Image
probe, corpus, work = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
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
        rows.append({'page': int(c[0]), 'num': int(c[1]), 'type': c[2], 'w': int(c[3]), 'h': int(c[4]), 'color': c[5], 'comp': int(c[6]), 'bpc': int(c[7])})
    return rows
def job(rel):
    path = corpus/rel; password = pw.get(rel, '')
    try:
        rows = listing(path, password)
    except Exception:
        return rel, []
    rows = [r for r in rows if r['type'] == 'image' and r['w'] > 10 and r['h'] > 10]
    if not rows: return rel, []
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
    theirs = {}
    for f in sorted((d/'theirs').iterdir()):
        m = re.match(r'i-(\d+)-(\d+)\.png', f.name)
        if m: theirs.setdefault(int(m.group(1)), []).append((int(m.group(2)), f))
    sized = {}
    for page, items in theirs.items():
        for num, g in items:
            with Image.open(g) as im:
                sized.setdefault((page, im.size), []).append((num, g))
    out = []
    for f in sorted((d/'ours').iterdir()):
        m = re.match(r'(\d+)_(\d+)_(-?\d+)_(-?\d+)_(\d)_(\d+)\.(p[gp]m)', f.name)
        if not m: continue
        page, clipped, rot = int(m.group(1)), int(m.group(5)), int(m.group(6))
        a = np.asarray(Image.open(f)).astype(np.int32)
        if clipped or rot:
            out.append((rel, f.name, 'clipped' if clipped else 'rotated', '', '')); continue
        best = None
        for num, g in sized.get((page, (a.shape[1], a.shape[0])), [])[:50]:
            info = next((r for r in rows if r['num'] == num), None)
            if info is None: continue
            b = Image.open(g)
            if b.size != (a.shape[1], a.shape[0]): continue
            b = b.convert('L' if a.ndim == 2 else 'RGB')
            diff = float(np.abs(a - np.asarray(b).astype(np.int32)).mean())
            if best is None or diff < best[0]: best = (diff, num, info['color'], info['bpc'])
        if best is None:
            out.append((rel, f.name, 'no image of its size', '', ''))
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
