#!/usr/bin/env python3
"""Reads each DWG with the independent reader (tools/dwg-oracle/read.mjs,
LibreDWG in WebAssembly under node), audits the DXF it writes with ezdxf and
compares that DXF with the DXF the DWG was made from, entity for entity.

usage: dwg_check.py ORACLE_DIR WORK_DIR ours1.dxf ours1.dwg [ours2.dxf ours2.dwg ...]

Prints one "file PATH" line per pair followed by "fault ..." lines, and
"checked N faults M" at the end. Exit status: 0 when every pair matched,
1 when any fault was found, 2 when the reader could not be run at all (which
counts as a failure: a check that cannot run never passes).
"""
import json
import math
import os
import subprocess
import sys

import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'testing'))
from aci_oracle import rule_palette  # noqa: E402  the writers' palette, built from its rule

PALETTE = rule_palette()
READ = os.path.join(HERE, '..', '..', '..', '..', 'tools', 'dwg-oracle', 'read.mjs')
ADDED_LAYERS = {'T', 'P', 'H', 'B'}


def nearest_aci(rgb):
    r, g, b = (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255
    best, best_d = 1, None
    for i in range(1, 256):
        pr, pg, pb = PALETTE[i]
        d = math.sqrt((pr - r) ** 2 + (pg - g) ** 2 + (pb - b) ** 2)
        if best_d is None or d < best_d:
            best, best_d = i, d
    return best


def expected_color(e, colored):
    if not colored:
        return 256
    c = e.dxf.get('color', 256)
    if e.dxftype() == 'HATCH' and c == 0 and e.dxf.hasattr('true_color'):
        return nearest_aci(e.dxf.true_color)
    return c


def names(table):
    return [t.dxf.name for t in table]


def compare(ours_path, theirs_path, decoded, faults):
    ours = ezdxf.readfile(ours_path)
    theirs = ezdxf.readfile(theirs_path)
    auditor = theirs.audit()
    if auditor.has_errors or auditor.has_fixes:
        faults.append(f'audit errors {len(auditor.errors)} fixes {len(auditor.fixes)}: '
                      + '; '.join(str(e.message) for e in list(auditor.errors)[:3]))
    colored = ours.dxfversion == 'AC1018'
    a = list(ours.modelspace())
    b = list(theirs.modelspace())
    if len(a) != len(b):
        faults.append(f'entity count {len(a)} against {len(b)}')
    for x, y in zip(a, b):
        where = f'{x.dxftype()} {x.dxf.handle}'
        if (x.dxftype(), x.dxf.handle.upper()) != (y.dxftype(), y.dxf.handle.upper()):
            faults.append(f'{where}: read as {y.dxftype()} {y.dxf.handle}')
            continue
        if x.dxf.layer != y.dxf.layer:
            faults.append(f'{where}: layer {x.dxf.layer!r} against {y.dxf.layer!r}')
        want = expected_color(x, colored)
        if y.dxf.get('color', 256) != want:
            faults.append(f'{where}: colour {y.dxf.get("color", 256)} where {want}')
        t = x.dxftype()
        if t == 'LWPOLYLINE':
            if list(x.get_points('xy')) != list(y.get_points('xy')):
                faults.append(f'{where}: vertices differ')
            if x.dxf.get('const_width', 0) != y.dxf.get('const_width', 0):
                faults.append(f'{where}: width {x.dxf.get("const_width", 0)} against {y.dxf.get("const_width", 0)}')
        elif t == 'MTEXT':
            if tuple(x.dxf.insert) != tuple(y.dxf.insert):
                faults.append(f'{where}: point {tuple(x.dxf.insert)} against {tuple(y.dxf.insert)}')
            if x.dxf.char_height != y.dxf.char_height:
                faults.append(f'{where}: height {x.dxf.char_height} against {y.dxf.char_height}')
            rx, ry = x.get_rotation(), y.get_rotation()
            if abs(((rx - ry) + 180) % 360 - 180) > 1e-9:
                faults.append(f'{where}: rotation {rx} against {ry}')
            if x.dxf.get('attachment_point', 1) != y.dxf.get('attachment_point', 1):
                faults.append(f'{where}: attachment {x.dxf.get("attachment_point", 1)} against '
                              f'{y.dxf.get("attachment_point", 1)}')
            if x.text.encode('cp1252', 'replace') != y.text.encode('cp1252', 'replace'):
                faults.append(f'{where}: text {x.text[:40]!r} against {y.text[:40]!r}')
        elif t == 'HATCH':
            ex = [[(tuple(e.start), tuple(e.end)) for e in p.edges] for p in x.paths]
            ey = [[(tuple(e.start), tuple(e.end)) for e in p.edges] for p in y.paths]
            if ex != ey:
                faults.append(f'{where}: edges differ')
            if not y.dxf.solid_fill or y.dxf.pattern_name != 'SOLID':
                faults.append(f'{where}: not a solid fill')
    used = {e.dxf.layer for e in a}
    want_layers = names(ours.layers) + sorted(used - set(names(ours.layers)))
    got_layers = [n for n in names(theirs.layers)]
    if sorted(want_layers) != sorted(n for n in got_layers if n != 'Defpoints' or 'Defpoints' in want_layers):
        faults.append(f'layers {want_layers} against {got_layers}')
    # Each layer's colour index and linetype; the added ones are 7,
    # Continuous, and on. On and off come from the layer as the reader
    # decodes it (decoded: name to its state): its DXF writer (LibreDWG
    # 0.13.3) gives every layer's 62 a turned sign, whatever the DWG says.
    theirs_layers = {l.dxf.name: l for l in theirs.layers}
    ours_layers = {l.dxf.name: l for l in ours.layers}
    for name in want_layers:
        y = theirs_layers.get(name)
        if y is None:
            continue
        x = ours_layers.get(name)
        want = (abs(x.dxf.color), x.dxf.linetype.upper()) if x is not None else (7, 'CONTINUOUS')
        got = (abs(y.dxf.color), y.dxf.linetype.upper())
        if got != want:
            faults.append(f'layer {name}: colour and linetype {got} where {want}')
        # Off, and the DXF's flags: frozen 1, frozen in new viewports 2,
        # locked 4.
        state = decoded.get(name)
        if state is None and name == 'Defpoints':
            continue  # ezdxf adds it to every drawing it loads; neither file has it
        want_state = (x is not None and x.dxf.color < 0, (x.dxf.flags & 7) if x is not None else 0)
        if state is None:
            faults.append(f'layer {name}: not among the decoded layers')
        elif (state['off'], state['standardFlag'] & 7) != want_state:
            faults.append(f'layer {name}: decoded off and flags {state["off"], state["standardFlag"] & 7} '
                          f'where {want_state}')
    for what, xs, ys in (('linetypes', ours.linetypes, theirs.linetypes), ('styles', ours.styles, theirs.styles),
                         ('block records', ours.block_records, theirs.block_records),
                         ('dimension styles', ours.dimstyles, theirs.dimstyles)):
        nx = sorted(n.upper() for n in names(xs))
        ny = sorted(n.upper() for n in names(ys))
        if nx != ny:
            faults.append(f'{what} {nx} against {ny}')


def main():
    if len(sys.argv) < 5 or len(sys.argv) % 2 == 0:
        print(__doc__)
        return 2
    oracle, work = sys.argv[1], sys.argv[2]
    pairs = list(zip(sys.argv[3::2], sys.argv[4::2]))
    env = dict(os.environ, DWG_ORACLE_MODULES=oracle)
    total = 0
    for n, (dxf, dwg) in enumerate(pairs):
        faults = []
        print(f'file {dwg}')
        out = os.path.join(work, f'oracle-{n}.dxf')
        try:
            # Liftoff alone: the optimising tier's background compiles of the
            # 9 MB module otherwise hold the exit back by some 20 s.
            run = subprocess.run(['node', '--liftoff-only', READ, dwg, out], env=env, capture_output=True, text=True, timeout=600)
        except (OSError, subprocess.TimeoutExpired) as e:
            print(f'fault reader not run: {e}')
            return 2
        if run.returncode == 3:
            print(f'fault reader missing: {run.stderr.strip()}')
            return 2
        read = [l for l in run.stdout.splitlines() if l.startswith('read_error')]
        decoded = {}
        for line in run.stdout.splitlines():
            if line.startswith('layer '):
                state = json.loads(line[len('layer '):])
                decoded[state['name']] = state
        print(read[0] if read else 'read_error none')
        if run.returncode != 0:
            faults.append(f'reader exit {run.returncode}: {run.stdout.strip()} {run.stderr.strip()[-300:]}')
        else:
            try:
                compare(dxf, out, decoded, faults)
            except Exception as e:  # a DXF ezdxf cannot read is a fault, never a pass
                faults.append(f'cannot compare: {type(e).__name__}: {e}')
        for f in faults:
            print(f'fault {f}')
        total += len(faults)
    print(f'checked {len(pairs)} faults {total}')
    return 1 if total else 0


if __name__ == '__main__':
    sys.exit(main())
