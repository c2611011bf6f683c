#!/usr/bin/env python3
"""The engine's PDF document over the corpus, against independent readers.

For every corpus file (with each known password, else none) the engine probe
runs in a child under a CPU limit; its pages, boxes, rotation, UserUnit,
sizes, content flags and document information are compared with pikepdf
(qpdf underneath) and a classifier of the page content written from the
analysis rules over pikepdf.parse_content_stream. Every font that pdffonts
lists goes through the installed-font matching. Writes the report
engine-corpus.tsv (engine_pages, engine_boxes, engine_content, info_texts,
font_matches, font_match_misses, engine_error) and fails on any mismatch
that is not listed with a reason.

Usage: engine_corpus.py <probe> <library folder> <corpus> <out folder>
"""
import concurrent.futures
import csv
import datetime
import math
import os
import pathlib
import resource
import subprocess
import sys

import re

import pikepdf

CPU_SECONDS = 60
CHILDREN = 3


def limit_cpu():
    resource.setrlimit(resource.RLIMIT_CPU, (CPU_SECONDS, CPU_SECONDS + 5))


# pdffonts' type column, which follows the name.
FONT_TYPE = re.compile(r"^(\S.*?)\s+(?:Type 1C? \(OT\)|Type 1C?|Type 3|TrueType \(OT\)|TrueType|"
                       r"CID Type 0C? \(OT\)|CID Type 0C?|CID TrueType \(OT\)|CID TrueType|unknown)\s")


def list_fonts(path, password):
    """The font names pdffonts lists (unnamed fonts left out), or None."""
    args = ["pdffonts"] + (["-upw", password] if password else []) + [str(path)]
    done = subprocess.run(args, capture_output=True, preexec_fn=limit_cpu)
    if done.returncode != 0:
        return None
    names = []
    for line in done.stdout.decode("latin-1").splitlines()[2:]:
        m = FONT_TYPE.match(line)
        if m and m.group(1) != "[none]":
            names.append(m.group(1))
    return names


def run_probe(probe, libdir, path, password, fonts):
    args = [probe, "--fonts", libdir, str(path)] + ([password] if password else [])
    stdin = "".join(name + "\n" for name in fonts or []).encode("latin-1")
    done = subprocess.run(args, input=stdin, capture_output=True, preexec_fn=limit_cpu)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def parse_probe(text):
    result = {"pages": None, "page": [], "info": None, "error": None, "info_error": None, "font": []}
    for line in text.splitlines():
        cells = line.split("\t")
        if cells[0] == "pages":
            result["pages"] = int(cells[1])
        elif cells[0] == "page":
            result["page"].append(cells[1:])
        elif cells[0] == "info":
            result["info"] = cells[1:]
        elif cells[0] == "font" and len(cells) == 3:
            result["font"].append(cells[1:])
        elif cells[0] in ("error", "info_error"):
            result[cells[0]] = cells[1]
    return result


# --- the oracle ---------------------------------------------------------

def inherited(page, key):
    node, seen = page, set()
    while node is not None:
        if node.objgen != (0, 0):
            if node.objgen in seen:
                return None
            seen.add(node.objgen)
        if key in node:
            return node[key]
        node = node.get("/Parent")
    return None


def read_box(value):
    try:
        if not isinstance(value, pikepdf.Array) or len(value) != 4:
            return None
        xs = [float(v) for v in value]
    except Exception:
        return None
    if not all(math.isfinite(v) for v in xs):
        return None
    box = (min(xs[0], xs[2]), min(xs[1], xs[3]), max(xs[0], xs[2]), max(xs[1], xs[3]))
    if not (box[0] < box[2] and box[1] < box[3]):
        return None
    return box


def geometry(page):
    crop = read_box(inherited(page, "/CropBox"))
    media = read_box(inherited(page, "/MediaBox"))
    box = crop or media or (0.0, 0.0, 612.0, 792.0)
    rotation = 0
    rotate = inherited(page, "/Rotate")
    try:
        if isinstance(rotate, int) and not isinstance(rotate, bool) and int(rotate) % 90 == 0:
            rotation = ((int(rotate) % 360) + 360) % 360
    except Exception:
        rotation = 0
    unit = page.get("/UserUnit", 1)
    try:
        unit = float(unit)
    except Exception:
        unit = 1.0
    if not (math.isfinite(unit) and unit > 0):
        unit = 1.0
    return box, rotation, unit


def sizes(box, unit, scale):
    s = scale * unit
    return s * (box[2] - box[0]), s * (box[3] - box[1])


# The content rules: painting, clip, Tr, text showing, images, forms,
# marked content; the walk stops once text, images and vector graphics are
# all found.
PAINTS = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*"}


def resources_of(page):
    return inherited(page, "/Resources")


def non_space(value):
    return isinstance(value, pikepdf.String) and any(b != 0x20 for b in bytes(value))


class Classifier:
    def __init__(self, invisible_option=False):
        self.invisible_option = invisible_option
        self.done = {}

    def page(self, page):
        info = 1
        resources = resources_of(page)
        info |= self.scan(resources)
        annots = page.get("/Annots")
        if isinstance(annots, pikepdf.Array):
            for a in annots:
                if isinstance(a, pikepdf.Dictionary) and a.get("/Subtype") == pikepdf.Name.Widget:
                    info |= 0x21
                    break
        return self.walk(page, resources, info, [])

    def scan(self, resources):
        if not isinstance(resources, pikepdf.Dictionary):
            return 0
        for key in ("/Pattern", "/Shading"):
            d = resources.get(key)
            if isinstance(d, pikepdf.Dictionary) and len(d.keys()) > 0:
                return 0x11
        spaces = resources.get("/ColorSpace")
        if isinstance(spaces, pikepdf.Dictionary):
            for key in sorted(spaces.keys()):
                cs = spaces[key]
                name = cs[0] if isinstance(cs, pikepdf.Array) and len(cs) > 0 else cs
                if name == pikepdf.Name.Pattern:
                    return 0x11
        return 0

    def walk(self, owner, resources, info, path):
        ops = pikepdf.parse_content_stream(owner)
        clip, mode = False, 0
        dnc, cit = [False], [False]  # the flags of the open sections
        stack = []
        for operands, op in ops:
            k = str(op)
            if k == "INLINE IMAGE":
                if not info & 4 and not dnc[-1]:
                    info |= 5
            elif k == "Do":
                if isinstance(resources, pikepdf.Dictionary) and len(operands) == 1 and isinstance(
                        operands[0], pikepdf.Name):
                    xobjects = resources.get("/XObject")
                    x = xobjects.get(operands[0]) if isinstance(xobjects, pikepdf.Dictionary) else None
                    if isinstance(x, pikepdf.Stream) and x.get("/Subtype") == pikepdf.Name.Image:
                        if not info & 4 and not dnc[-1]:
                            info |= 5
                    elif isinstance(x, pikepdf.Stream) and x.get("/Subtype") != pikepdf.Name.PS:
                        key = x.objgen
                        if key not in path:
                            if key not in self.done:
                                inner = x.get("/Resources")
                                self.done[key] = self.walk(x, inner, 1 | self.scan(inner), path + [key])
                            info |= self.done[key]
            elif k == "BMC":
                tag = operands[0] if len(operands) == 1 and isinstance(operands[0], pikepdf.Name) else None
                stack.append(tag)
                dnc.append(dnc[-1] or tag == pikepdf.Name("/Vexel::DoNotConvert"))
                cit.append(cit[-1] or tag == pikepdf.Name("/Vexel::ConvertInvisibleText"))
            elif k == "BDC":
                stack.append(None)
                dnc.append(dnc[-1])
                cit.append(cit[-1])
            elif k == "EMC":
                if stack:
                    stack.pop()
                    dnc.pop()
                    cit.pop()
                else:
                    dnc, cit = [False], [False]
            elif k in PAINTS:
                if not clip and not info & 8 and not dnc[-1]:
                    info |= 9
                clip = False
            elif k == "n":
                clip = False
            elif k in ("W", "W*"):
                clip = True
            elif k == "Tr":
                if len(operands) == 1 and isinstance(operands[0], (int, float, pikepdf.Object)):
                    try:
                        value = int(operands[0])
                        if 0 <= value <= 7:
                            mode = value
                    except Exception:
                        pass
            elif k in ("Tj", "'", '"', "TJ"):
                counts = not info & 2 and not dnc[-1] and (mode != 3 or self.invisible_option or cit[-1])
                if counts:
                    strings = []
                    if k in ("Tj", "'") and len(operands) == 1:
                        strings = [operands[0]]
                    elif k == '"' and len(operands) == 3:
                        strings = [operands[2]]
                    elif k == "TJ" and len(operands) == 1 and isinstance(operands[0], pikepdf.Array):
                        strings = list(operands[0])
                    if any(non_space(s) for s in strings):
                        info |= 3
            if info & 14 == 14:
                break
        return info


def text(value):
    if value is None:
        return ""
    try:
        if isinstance(value, pikepdf.String):
            return str(value)
    except Exception:
        return ""
    return ""


# The typed text strings end at U+0000; pdfinfo and pikepdf keep it.
def cut_at_nul(value):
    return value.split("\x00", 1)[0]


def info_oracle(pdf):
    try:
        info = pdf.trailer.get("/Info")
    except Exception:
        info = None
    if not isinstance(info, pikepdf.Dictionary):
        return ["", "", "", "", "", "Zorvane Inc. PDF Library 3.0.18"]
    out = []
    for key in ("/Title", "/Author", "/Subject", "/Keywords", "/Creator", "/Producer"):
        try:
            out.append(cut_at_nul(text(info.get(key))).replace("\t", " ").replace("\n", " ").replace("\r", " "))
        except Exception:
            out.append("")
    return out


DATE = __import__("re").compile(
    r"^D:(\d{4})(\d{2})?(\d{2})?(\d{2})?(\d{2})?(\d{2})?(?:([Zz])|([+-])(\d{2})'?(\d{2})?'?)?$")


# The PDF form of a date as the engine prints it, or None for another form
# (free-form dates are the typed layer's own reading, not checked here).
def date_oracle(info, key):
    if not isinstance(info, pikepdf.Dictionary) or key not in info:
        return "-"
    value = info.get(key)
    if not isinstance(value, pikepdf.String):
        return None
    raw = bytes(value).decode("latin-1")
    if not raw.startswith("D:"):
        return "-" if not raw.startswith("d:") else None
    m = DATE.match(raw)
    if not m:
        return None
    year, month, day, hour, minute, second = (int(g) if g else d for g, d in zip(m.groups()[:6], (0, 1, 1, 0, 0, 0)))
    sign = -1 if m.group(8) == "-" else 1
    oh, om = int(m.group(9) or 0), int(m.group(10) or 0)
    return f"{year:04d}-{month:02d}-{day:02d}T{hour:02d}:{minute:02d}:{second:02d}{sign * oh:+03d}:{om:02d}"


def check_file(job):
    probe, libdir, corpus, rel, password, check = job
    path = pathlib.Path(corpus) / rel
    fonts = list_fonts(path, password)
    code, out, err = run_probe(probe, libdir, path, password, fonts)
    ours = parse_probe(out)
    report = {"file": rel, "password": password or "-", "engine_pages": ours["pages"] if ours["pages"] is not None else "-",
              "engine_boxes": "-", "engine_content": "-", "info_texts": "-", "font_matches": "-",
              "font_match_misses": "-", "engine_error": ours["error"] or "-"}
    problems, notes = [], []
    if code < 0 or code == 137 or (code != 0 and ours["error"] is None):
        problems.append(f"probe ended with {code}: {err.strip()[:200]}")
        return report, problems, notes
    if fonts is None:
        notes.append("pdffonts cannot list the fonts")
    else:
        answered = [match for _, match in ours["font"]]
        report["font_matches"] = sum(1 for m in answered if m != "-" and not m.startswith("E:"))
        report["font_match_misses"] = sum(1 for m in answered if m == "-")
        if len(answered) != len(fonts):
            problems.append(f"{len(answered)} of the {len(fonts)} fonts pdffonts lists were matched")
        for name, match in ours["font"]:
            if match.startswith("E:"):
                problems.append(f"font {name!r}: matching raised {match[2:]}")
    try:
        pdf = pikepdf.open(path, password=password)
    except pikepdf.PasswordError:
        if ours["error"] is None:
            problems.append("pikepdf refuses the password; the engine opened the file")
        elif ours["error"] != "Folian::ERR_PDF_WRONG_PASSWORD":
            # Revisions 5 and 6 and files whose encryption is damaged are
            # refused with the PDF library's own code.
            notes.append(f"pikepdf refuses the password; engine refused with {ours['error']}")
        return report, problems, notes
    except Exception as e:
        notes.append(f"pikepdf cannot open it ({type(e).__name__}); engine: {ours['error'] or ours['pages']}")
        return report, problems, notes
    with pdf:
        revision = pdf.encryption.R if pdf.is_encrypted else 0
        if revision >= 5:
            if ours["error"] is None:
                problems.append(f"revision {revision} opened")
            return report, problems, notes
        try:
            pages = list(pdf.pages)
        except Exception as e:
            notes.append(f"pikepdf lists no pages ({e}); engine: {ours['error'] or ours['pages']}")
            return report, problems, notes
        if ours["error"] is not None:
            # Known limits of the PDF library below the engine: files that
            # qpdf repairs with warnings, and PDF 2.0 headers, which its
            # file layer refuses. Listed, not failed.
            refusal = f"engine refused ({ours['error']}) a file of {len(pages)} pages"
            if check != "ok" or pdf.pdf_version.startswith("2."):
                notes.append(refusal + f" (qpdf: {check}, PDF {pdf.pdf_version})")
            else:
                problems.append(refusal)
            return report, problems, notes
        if ours["pages"] != len(pages):
            problems.append(f"pages {ours['pages']} against {len(pages)}")
            return report, problems, notes
        boxes_ok = content_ok = 0
        classifier = Classifier()
        for page, line in zip(pages, ours["page"]):
            number = int(line[0])
            box, rotation, unit = geometry(page.obj)
            w1, h1 = sizes(box, unit, 1.0)
            w2, h2 = sizes(box, unit, 2.5)
            want = [box[0], box[1], box[2], box[3], rotation, unit, w1, h1, w2, h2]
            got = [float(v) for v in line[1:11]]
            if got == [float(v) for v in want]:
                boxes_ok += 1
            else:
                problems.append(f"page {number}: engine {got} oracle {want}")
            try:
                expected = classifier.page(page.obj)
            except Exception as e:
                notes.append(f"page {number}: the classifier cannot parse the content ({type(e).__name__})")
                continue
            if line[11] == str(expected):
                content_ok += 1
            elif line[11].startswith("E:") and check != "ok":
                notes.append(f"page {number}: analysis refused ({line[11][2:]}) in a damaged file, oracle {expected}")
            else:
                problems.append(f"page {number}: content {line[11]} oracle {expected}")
        report["engine_boxes"] = boxes_ok
        report["engine_content"] = content_ok
        if ours["info"] is not None:
            want = info_oracle(pdf)
            got = ours["info"][:6]
            report["info_texts"] = sum(1 for a, b in zip(got, want) if a == b)
            for key, a, b in zip(("Title", "Author", "Subject", "Keywords", "Creator", "Producer"), got, want):
                if a != b:
                    problems.append(f"{key}: engine {a!r} oracle {b!r}")
            info = pdf.trailer.get("/Info")
            for key, a in zip(("/CreationDate", "/ModDate"), ours["info"][6:8]):
                b = date_oracle(info, key)
                if b is None:
                    notes.append(f"{key} not in the PDF form; engine {a}")
                elif a != b:
                    problems.append(f"{key}: engine {a} oracle {b}")
        elif ours["info_error"]:
            notes.append(f"information refused: {ours['info_error']}")
    return report, problems, notes


def jobs(probe, libdir, corpus):
    passwords = {}
    with open(pathlib.Path(corpus) / "passwords.tsv", encoding="utf-8") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            passwords.setdefault(row["file"], []).append(row["password"])
    with open(pathlib.Path(corpus) / "manifest.tsv", encoding="utf-8") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            for password in passwords.get(row["file"], [""]):
                yield probe, libdir, corpus, row["file"], password, row["qpdf_check"]


def main():
    probe, libdir, corpus, out = sys.argv[1:5]
    corpus = os.environ.get("PLOTMERE_CORPUS_DIR") or corpus
    out = pathlib.Path(out)
    out.mkdir(parents=True, exist_ok=True)
    failures = 0
    rows = []
    with concurrent.futures.ThreadPoolExecutor(CHILDREN) as pool:
        for report, problems, notes in pool.map(check_file, list(jobs(probe, libdir, corpus))):
            rows.append(report)
            for note in notes:
                print(f"note {report['file']}: {note}")
            for problem in problems:
                failures += 1
                print(f"FAIL {report['file']} ({report['password']}): {problem}")
    columns = ["file", "password", "engine_pages", "engine_boxes", "engine_content", "info_texts", "font_matches",
               "font_match_misses", "engine_error"]
    with open(out / "engine-corpus.tsv", "w", encoding="utf-8") as f:
        f.write("\t".join(columns) + "\n")
        for row in rows:
            f.write("\t".join(str(row[c]) for c in columns) + "\n")
    matched = sum(r["font_matches"] for r in rows if r["font_matches"] != "-")
    missed = sum(r["font_match_misses"] for r in rows if r["font_match_misses"] != "-")
    print(f"{len(rows)} runs, {failures} mismatches; fonts: {matched} matched, {missed} missed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
