#!/usr/bin/python3
r"""Checks written DXF files with readers that are not ours.

    dxf_check.py [--no-librecad] OUTDIR FILE.dxf...

For each file, in order, prints "file NAME" and then one "key value" line
per finding:

  raw_errors N        bytes that break the layout the writer promises: CR LF
                      in the built-in frame, LF alone in the entities, every
                      entity code line one of the writer's, every real
                      number with 1 or 3 decimals (first faults follow as
                      "raw ...")
  audit_errors N      errors of ezdxf's auditor (the command line's audit)
  audit_fixes N       fixes doc.audit() made
  entities N          entities of the model space, then "entity TYPE HANDLE LAYER"
                      and for MTEXT "plain HANDLE HEX": its plain_text() with the
                      \U+ codes decoded, as UTF-8 in hexadecimal
  handles_ok 0|1      handles decimal, consecutive over all files given,
                      above every handle of the frame, below $HANDSEED (hex)
  frame_top N         the highest handle of the frame, in decimal
  layers_ok 0|1       layers within T, P, H, B, and B only first
  vport X Y H         the active viewport's centre and height
  seed S, insunits N  $HANDSEED and $INSUNITS as ezdxf reads them
  hatches N           HATCH entities
  librecad_rc N       exit status of "librecad dxf2pdf -a -t OUTDIR" (124 after
                      the 60 s timeout: a file LibreCAD cannot read leaves it
                      waiting on a dialog)
  fill_paths N        fill_path elements of mutool trace of its PDF
  stroke_paths N      stroke_path elements of the same

Exits 2 when a reader cannot be started, so that no check passes by
skipping.
"""

import io
import os
import re
import subprocess
import sys

try:
    import ezdxf
    from ezdxf import recover
    from ezdxf.audit import Auditor
except ImportError as e:
    print("cannot import ezdxf:", e)
    sys.exit(2)

CODE_LINES = {"  0", "  1", "  2", "  5", "  6", "  8", " 10", " 11", " 20", " 21", " 30", " 40", " 43", " 50",
              " 62", " 70", " 71", " 72", " 75", " 76", " 90", " 91", " 92", " 93", " 97", " 98", " 100",
              "210", "220", "230", " 420"}
REAL_CODES = {10, 11, 20, 21, 30, 40, 43, 210, 220, 230}
REAL = re.compile(rb"^-?[0-9]+\.([0-9]|[0-9]{3})$")
HEADER_END = b"  0\r\nSECTION\r\n  2\r\nENTITIES\r\n"
FOOTER_START = b"  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nOBJECTS\r\n"


def raw_check(data):
    faults = []
    end = data.find(HEADER_END)
    start = data.rfind(FOOTER_START)
    if end < 0 or start < 0 or start < end:
        return ["no frame"]
    end += len(HEADER_END)
    for name, part in (("header", data[:end]), ("footer", data[start:])):
        if part.count(b"\n") != part.count(b"\r\n") or not part.endswith(b"\r\n"):
            faults.append(name + " has a line end other than CR LF")
    body = data[end:start]
    if b"\r" in body:
        faults.append("CR in the entities")
    if body and not body.endswith(b"\n"):
        faults.append("entities do not end with LF")
    lines = body.split(b"\n")[:-1]
    if len(lines) % 2:
        faults.append("odd number of entity lines")
    for i in range(0, len(lines) - 1, 2):
        code, value = lines[i].decode("latin-1"), lines[i + 1]
        if code not in CODE_LINES:
            faults.append("code line %r at line %d" % (code, i))
            continue
        if int(code) in REAL_CODES and not REAL.match(value):
            faults.append("real %r of code %s" % (value, code.strip()))
    return faults


def decode_unicode(text):
    r"""The \U+XXXX codes of a text as the characters they stand for
    (surrogate pairs joined)."""
    units = re.sub(r"\\U\+([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), text)
    return units.encode("utf-16", "surrogatepass").decode("utf-16")


def frame_handles(data):
    """The highest handle of the built-in frame (header and footer): readers
    may add objects of their own while loading, above the seed."""
    end = data.find(HEADER_END)
    start = data.rfind(FOOTER_START)
    top = 0
    for part in (data[:end], data[start:]):
        for match in re.finditer(rb"\r\n(?:  5|105)\r\n([0-9A-Fa-f]+)\r\n", part):
            top = max(top, int(match.group(1), 16))
    return top


def check(path, state, outdir, librecad):
    print("file", os.path.basename(path))
    with open(path, "rb") as f:
        data = f.read()
    faults = raw_check(data)
    print("raw_errors", len(faults))
    for fault in faults[:10]:
        print("raw", fault)

    doc, auditor = recover.readfile(path)
    audit = doc.audit()
    print("audit_errors", len(auditor.errors) + len(audit.errors))
    print("audit_fixes", len(audit.fixes))
    for entry in list(audit.errors)[:5] + list(audit.fixes)[:5]:
        print("audit", entry.message)

    # The plain texts as an ordinary load reads them: recover's loader
    # decodes \U+ codes inside the values before the MTEXT parser sees them.
    plain_doc = ezdxf.readfile(path)
    plain = {e.dxf.handle: e.plain_text() for e in plain_doc.modelspace() if e.dxftype() == "MTEXT"}
    entities = list(doc.modelspace())
    print("entities", len(entities))
    seed = int(doc.header.get("$HANDSEED", "0").strip() or "0", 16)
    top = frame_handles(data)
    print("frame_top", top)
    handles_ok = True
    layers = []
    for entity in entities:
        handle = entity.dxf.handle
        print("entity", entity.dxftype(), handle, entity.dxf.layer)
        if entity.dxftype() == "MTEXT":
            print("plain", handle, decode_unicode(plain[handle]).encode("utf-8").hex())
        layers.append(entity.dxf.layer)
        if not handle.isdigit():
            handles_ok = False
            continue
        number = int(handle)
        if state["next"] is not None and number != state["next"]:
            print("handle", handle, "after", state["next"] - 1)
            handles_ok = False
        state["next"] = number + 1
        if int(handle, 16) <= top or int(handle, 16) >= seed:
            print("handle", handle, "not between", "%X" % top, "and the seed", "%X" % seed)
            handles_ok = False
    print("handles_ok", int(handles_ok))
    layers_ok = all(l in ("T", "P", "H", "B") for l in layers) and all(l != "B" for l in layers[1:])
    print("layers_ok", int(layers_ok))
    vport = doc.viewports.get("*Active")[0]
    print("vport %.3f %.3f %.3f" % (vport.dxf.center[0], vport.dxf.center[1], vport.dxf.height))
    print("seed", doc.header.get("$HANDSEED", "").strip())
    print("insunits", doc.header.get("$INSUNITS", -1))
    print("hatches", sum(1 for e in entities if e.dxftype() == "HATCH"))

    if not librecad:
        return
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    try:
        run = subprocess.run(["timeout", "60", "librecad", "dxf2pdf", "-a", "-t", outdir, path], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    except OSError as e:
        print("cannot start librecad:", e)
        sys.exit(2)
    print("librecad_rc", run.returncode)
    pdf = os.path.join(outdir, os.path.splitext(os.path.basename(path))[0] + ".pdf")
    if run.returncode != 0 or not os.path.exists(pdf):
        print("fill_paths -1")
        print("stroke_paths -1")
        return
    trace = subprocess.run(["mutool", "trace", pdf], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if trace.returncode != 0:
        print("cannot trace", pdf)
        sys.exit(2)
    print("fill_paths", trace.stdout.count(b"<fill_path"))
    print("stroke_paths", trace.stdout.count(b"<stroke_path"))


def main(argv):
    librecad = True
    if argv[1:2] == ["--no-librecad"]:
        librecad = False
        argv = argv[1:]
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    outdir = argv[1]
    state = {"next": None}
    for path in argv[2:]:
        check(path, state, outdir, librecad)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
