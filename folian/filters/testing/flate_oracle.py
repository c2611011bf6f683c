"""Writes Flate streams of corpus files with qpdf's decoding of them.

usage: flate_oracle.py CORPUS_DIR OUT_DIR

For files that qpdf checks as ok and that are not encrypted, every stream
whose filters are all Flate is a candidate; those with a predictor are
preferred. Each chosen stream gives N.dict (its Filter and DecodeParms as a
direct dictionary), N.raw (the stored bytes) and N.out (qpdf's decoded
bytes), listed in list.tsv. The choice is deterministic.
"""
import csv
import os
import sys

import pikepdf

MAX_PREDICTED_PER_FILE = 8
MAX_PLAIN_PER_FILE = 2
MAX_PLAIN_FILES = 20


def flate_only(stream):
    f = stream.get('/Filter')
    names = [f] if isinstance(f, pikepdf.Name) else (list(f) if isinstance(f, pikepdf.Array) else [])
    return bool(names) and all(str(n) in ('/FlateDecode', '/Fl') for n in names)


def has_predictor(stream):
    dp = stream.get('/DecodeParms')
    entries = list(dp) if isinstance(dp, pikepdf.Array) else [dp]
    return any(isinstance(d, pikepdf.Dictionary) and int(d.get('/Predictor', 1)) > 1 for d in entries)


def main():
    corpus, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(corpus, 'manifest.tsv')) as f:
        rows = [r for r in csv.DictReader(f, delimiter='\t') if r['encrypted'] == 'no' and r['qpdf_check'] == 'ok']
    listing = []
    plain_files = 0
    for row in sorted(rows, key=lambda r: r['file']):
        try:
            pdf = pikepdf.open(os.path.join(corpus, row['file']))
        except Exception:
            continue
        predicted, plain = [], []
        for obj in pdf.objects:
            if isinstance(obj, pikepdf.Stream) and flate_only(obj):
                (predicted if has_predictor(obj) else plain).append(obj)
        chosen = predicted[:MAX_PREDICTED_PER_FILE]
        if plain and plain_files < MAX_PLAIN_FILES:
            chosen += plain[:MAX_PLAIN_PER_FILE]
            plain_files += 1
        for obj in chosen:
            try:
                decoded = obj.read_bytes()
            except Exception:
                continue  # qpdf cannot decode it either: no oracle
            entries = {'/Filter': obj.Filter}
            if '/DecodeParms' in obj:
                entries['/DecodeParms'] = obj.DecodeParms
            n = len(listing)
            base = os.path.join(out, str(n))
            with open(base + '.dict', 'wb') as f:
                f.write(pikepdf.Dictionary(entries).unparse(resolved=True))
            with open(base + '.raw', 'wb') as f:
                f.write(obj.read_raw_bytes())
            with open(base + '.out', 'wb') as f:
                f.write(decoded)
            listing.append((n, row['file'], obj.objgen[0]))
    with open(os.path.join(out, 'list.tsv'), 'w') as f:
        for n, name, number in listing:
            f.write(f'{n}\t{name}\t{number}\n')


if __name__ == '__main__':
    main()
