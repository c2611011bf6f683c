#!/usr/bin/env python3
"""The engine's PDF document over the corpus, against independent readers.

For every corpus file (with each known password, else none) the engine probe
runs in a child under a CPU limit; its pages, boxes, rotation, UserUnit,
sizes, content flags and document information are compared with pikepdf
(qpdf underneath) and a classifier of the page content written from the
analysis rules over pikepdf.parse_content_stream. The six information texts
are compared with `pdfinfo -enc UTF-8`, the two dates with `pdfinfo
-isodates` and Trapped with pikepdf's docinfo. Every font that pdffonts
lists goes through the installed-font matching. Writes the report
engine-corpus.tsv (engine_pages, engine_boxes, engine_content, info_texts,
font_matches, font_match_misses, engine_error) and fails on any mismatch
that is not listed with a reason.
The page boxes are also set beside `pdfinfo -box`: every difference is
written to engine-pdfinfo-boxes.tsv with its reason (poppler intersects the
CropBox with the MediaBox, keeps a Rotate that is not a right angle and
ignores UserUnit); a difference without one fails.
The content information's text bit is set beside `pdftotext` (non-blank
text on the page, each file opened with its known passwords): every page
where they differ goes to content-info-text.tsv with its reason, read from
pikepdf and `mutool trace` (annotation appearances, form field values
without an appearance, invisible text, text off the page, codes without a
readable text, a page pdftotext reads nothing from); one without a reason,
too few pages compared or an agreement below the floor fails. Text that
pdftotext finds only in annotations is checked on a copy of the file
without the page's annotations and the form, where it must find none.
The other four bits are set beside their own readers in the same way:
bitmap beside the page's rows in `pdfimages -list`, vector graphics beside
the fills and strokes of paths in `mutool trace` (clips are not painting),
patterns beside the pattern, shading and Pattern colour space resources
pikepdf finds below the page, form fields beside the page's annotations
that are widgets of the form's field tree. Each difference goes to
content-info-<bit>.tsv with a reason checked on the page; one without a
reason, too few pages compared or an agreement below 99 % fails.

Usage: engine_corpus.py <probe> <library folder> <corpus> <out folder>
"""
import concurrent.futures
import csv
import datetime
import io
import math
import os
import pathlib
import resource
import subprocess
import sys
import tempfile

import re

import pikepdf

CPU_SECONDS = 60
CHILDREN = 3
# The text bit against pdftotext: the goal, what the walk reaches today as a
# floor (a fall below is a fault) and the pages it must have compared. The
# plain share stays below the goal: pdftotext reads annotations, invisible
# text and positions, which the analysis does not; with the differences its
# rules explain counted as equal the goal is asserted.
TEXT_GOAL = 99.0
TEXT_FLOOR = 97.5
TEXT_PAGES_AT_LEAST = 800


def limit_cpu(pid):
    try:
        resource.prlimit(pid, resource.RLIMIT_CPU, (CPU_SECONDS, CPU_SECONDS + 5))
    except OSError:
        pass  # ended already


# The limit is set on the started child, not in a preexec_fn: with one,
# Python forks its whole address space for every child (page tables copied,
# every page it then writes faulted afresh) instead of a vfork.
def run(args, input=None):
    """subprocess.run(args, input=input, capture_output=True) under the CPU limit."""
    with subprocess.Popen(args, stdin=subprocess.PIPE if input is not None else None, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE) as child:
        limit_cpu(child.pid)
        out, err = child.communicate(input)
    return subprocess.CompletedProcess(args, child.returncode, out, err)


# pdffonts' type column, which follows the name.
FONT_TYPE = re.compile(r"^(\S.*?)\s+(?:Type 1C? \(OT\)|Type 1C?|Type 3|TrueType \(OT\)|TrueType|"
                       r"CID Type 0C? \(OT\)|CID Type 0C?|CID TrueType \(OT\)|CID TrueType|unknown)\s")


def list_fonts(path, password):
    """The font names pdffonts lists (unnamed fonts left out), or None."""
    args = ["pdffonts"] + (["-upw", password] if password else []) + [str(path)]
    done = run(args)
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
    done = run(args, input=stdin)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def parse_probe(text):
    result = {"pages": None, "page": [], "info": None, "trapped": None, "error": None, "info_error": None,
              "font": []}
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
        elif cells[0] == "trapped":
            result["trapped"] = int(cells[1])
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
    def __init__(self, invisible_option=False, stop_early=True):
        self.invisible_option = invisible_option
        # The analysis stops once text, images and vector graphics are all
        # found; without the stop, the reasons see forms drawn after it.
        self.stop_early = stop_early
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
                            # A form without Resources uses those of the
                            # content that draws it, as mutool does; its
                            # byte is kept per those resources.
                            inner = x.get("/Resources")
                            done = (key, None)
                            if inner is None:
                                inner = resources
                                # Direct resources have no lasting name: not kept.
                                done = (key, resources.objgen) if resources.is_indirect else None
                            if done is None:
                                info |= self.walk(x, inner, 1 | self.scan(inner), path + [key])
                            else:
                                if done not in self.done:
                                    self.done[done] = self.walk(x, inner, 1 | self.scan(inner), path + [key])
                                info |= self.done[done]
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
            if self.stop_early and info & 14 == 14:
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


# --- pdfinfo ------------------------------------------------------------

PDFINFO_KEYS = ("Title", "Subject", "Keywords", "Author", "Creator", "Producer", "CreationDate", "ModDate",
                "Custom Metadata", "Metadata Stream", "Tagged", "UserProperties", "Suspects", "Form", "JavaScript",
                "Pages", "Encrypted", "Page size", "Page rot", "File size", "Optimized", "PDF version")
PAGE_LINE = __import__("re").compile(r"^Page +(\d+) (size|rot|MediaBox|CropBox|BleedBox|TrimBox|ArtBox): *(.*)$")


def run_pdfinfo(path, password, extra):
    """pdfinfo's output (bytes decoded as UTF-8), or None when it fails."""
    tries = [[]] if not password else [["-upw", password], ["-opw", password]]
    for credentials in tries:
        done = run(["pdfinfo"] + extra + credentials + [str(path)])
        if done.returncode == 0:
            return done.stdout.decode("utf-8", "replace")
    return None


def pdfinfo_fields(text):
    """Key to value; a line that starts no key continues the one before
    (texts may hold line ends). Values start at column 17."""
    fields, last = {}, None
    for line in text.split("\n"):
        key = next((k for k in PDFINFO_KEYS if line.startswith(k + ":")), None)
        if key is not None and not PAGE_LINE.match(line):
            fields[key] = line[17:] if len(line) > 17 else ""
            last = key
        elif PAGE_LINE.match(line):
            last = None
        elif last is not None:
            fields[last] += " " + line
    return fields


def pdfinfo_pages(text):
    """Page number to {size, rot, MediaBox, CropBox ...} of `pdfinfo -box -f -l`."""
    pages = {}
    for line in text.split("\n"):
        m = PAGE_LINE.match(line)
        if m:
            pages.setdefault(int(m.group(1)), {})[m.group(2)] = m.group(3).strip()
    return pages


def flat(value):
    return cut_at_nul(value).replace("\t", " ").replace("\n", " ").replace("\r", " ")


ISO = __import__("re").compile(r"^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}(:\d{2})?)$")


# The engine's date in pdfinfo's -isodates form: Z for no offset, the
# minutes only when not 0.
def poppler_date(ours):
    if ours == "-":
        return "-"
    stamp, sign, hours, minutes = ours[:19], ours[19], int(ours[20:22]), int(ours[23:25])
    if hours == 0 and minutes == 0:
        return stamp + "Z"
    return stamp + f"{sign}{hours:02d}" + (f":{minutes:02d}" if minutes else "")


def trapped_oracle(info):
    value = info.get("/Trapped") if isinstance(info, pikepdf.Dictionary) else None
    if isinstance(value, pikepdf.Name):
        return {"/True": 0, "/False": 1}.get(str(value), 2)
    return 2


def intersect(a, b):
    return (max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3]))


def rounded(box):
    return tuple(round(v + 0.0, 2) for v in box)


def box_differences(rel, pages, ours, theirs):
    """Rows (file, page, what, engine, pdfinfo, reason) for every page where
    the engine and `pdfinfo -box` differ; reason "" when nothing explains it."""
    rows = []
    for page, line in zip(pages, ours["page"]):
        number = int(line[0])
        got = theirs.get(number)
        if got is None or "CropBox" not in got or "rot" not in got:
            # The page count itself is checked against qpdf.
            reason = "poppler reads another page count" if len(theirs) != len(ours["page"]) else ""
            rows.append((rel, number, "page", "-", "-", reason))
            continue
        engine_box = tuple(float(v) for v in line[1:5])
        their_box = tuple(float(v) for v in got["CropBox"].split())
        if rounded(engine_box) != their_box:
            media = read_box(inherited(page.obj, "/MediaBox")) or (0.0, 0.0, 612.0, 792.0)
            crop = read_box(inherited(page.obj, "/CropBox"))
            reason = ""
            if crop is not None and rounded(intersect(crop, media)) == their_box:
                reason = "poppler intersects the CropBox with the MediaBox"
            rows.append((rel, number, "box", " ".join(f"{v:g}" for v in engine_box), got["CropBox"], reason))
        engine_rot = int(line[5])
        their_rot = int(got["rot"])
        if engine_rot != their_rot:
            rotate = inherited(page.obj, "/Rotate")
            reason = ""
            try:
                if int(rotate) % 90 != 0:
                    reason = "poppler keeps a Rotate that is not a right angle"
            except Exception:
                pass
            rows.append((rel, number, "rot", str(engine_rot), got["rot"], reason))
        unit = float(line[6])
        if unit != 1.0:
            rows.append((rel, number, "userunit", f"{unit:g}", "1", "poppler ignores UserUnit"))
    return rows


# --- the text bit against pdftotext ---------------------------------------

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "tokens" / "testing"))
import trace_glyphs  # noqa: E402
from corpus_index import cached_trace  # noqa: E402  (beside trace_glyphs)

# Why the text bit and pdftotext differ on a page. The analysis reads only
# the page's own content, leaves invisible text out and asks of a string only
# that it holds a byte other than a space; pdftotext reads annotation
# appearances and invisible text, keeps only what lies on the page and writes
# nothing for codes without a readable text. The last reason is pdftotext's
# own: mutool finds readable text on the page where it writes none.
ANNOTATION_TEXT = "text only in annotation appearances"
FIELD_VALUE_TEXT = "text only in form field values without an appearance (pdftotext draws the value)"
INVISIBLE_TEXT = "invisible text only (Tr 3)"
OFF_PAGE_TEXT = "text only outside the page box"
NO_READABLE_TEXT = "the codes read as white space, U+FFFD or a noncharacter"
PEER_READS_NOTHING = "pdftotext reads nothing; mutool trace reads text on the page"
# The differences that follow the analysis' own rules; the rest are counted
# apart (a peer's miss) or fail the walk (no reason).
RULE_REASONS = (ANNOTATION_TEXT, FIELD_VALUE_TEXT, INVISIBLE_TEXT, OFF_PAGE_TEXT, NO_READABLE_TEXT)


def run_pdftotext(path, password):
    """The text of each page (pdftotext ends every page with a form feed), or None."""
    tries = [[]] if not password else [["-upw", password], ["-opw", password]]
    for credentials in tries:
        done = run(["pdftotext"] + credentials + ["-enc", "UTF-8", str(path), "-"])
        if done.returncode == 0:
            return done.stdout.decode("utf-8", "replace").split("\f")[:-1]
    return None


def readable(text):
    # U+FFFD and the noncharacters (a ToUnicode map may give U+FFFF) read
    # as nothing.
    return any(not ch.isspace() and ch != "\ufffd" and not (0xFDD0 <= ord(ch) <= 0xFDEF or ord(ch) & 0xFFFE == 0xFFFE)
               for ch in text)


def traced_glyphs(path, password, number):
    """The glyphs of the page's own content in `mutool trace` (page space, y
    down) and the page's width and height, or None when the trace fails."""
    args = ["mutool", "trace"] + (["-p", password] if password else []) + [str(path), str(number)]
    done = run(args)
    if done.returncode != 0:
        return None
    pages = trace_glyphs.parse_trace(done.stdout.decode("utf-8", "replace"))
    if len(pages) != 1:
        return None
    page = pages[0]
    return [g for g in page["glyphs"] if not g.get("a")], page["width"], page["height"]


def appearance_streams(annotation):
    """The normal appearance of a shown annotation: the stream, or the one
    of its appearance state."""
    try:
        if int(annotation.get("/F", 0)) & 2:
            return []
    except Exception:
        pass
    ap = annotation.get("/AP")
    normal = ap.get("/N") if isinstance(ap, pikepdf.Dictionary) else None
    if isinstance(normal, pikepdf.Stream):
        return [normal]
    if isinstance(normal, pikepdf.Dictionary):
        state = annotation.get("/AS")
        chosen = normal.get(state) if isinstance(state, pikepdf.Name) else None
        return [chosen] if isinstance(chosen, pikepdf.Stream) else []
    return []


def annotation_text(page):
    annots = page.get("/Annots")
    if not isinstance(annots, pikepdf.Array):
        return False
    classifier = Classifier()
    for annotation in annots:
        if not isinstance(annotation, pikepdf.Dictionary):
            continue
        for stream in appearance_streams(annotation):
            if classifier.walk(stream, stream.get("/Resources"), 1, [stream.objgen]) & 2:
                return True
    return False


def field_value_text(page):
    """A widget without a normal appearance whose field (or a parent) holds
    a readable text value."""
    annots = page.get("/Annots")
    if not isinstance(annots, pikepdf.Array):
        return False
    for annotation in annots:
        if not isinstance(annotation, pikepdf.Dictionary) or annotation.get("/Subtype") != pikepdf.Name.Widget:
            continue
        if appearance_streams(annotation):
            continue
        value = inherited(annotation, "/V")
        if isinstance(value, pikepdf.String) and readable(str(value)):
            return True
    return False


def blank_without_annotations(path, password, number):
    """Whether pdftotext reads nothing on the page of a copy of the file
    without that page's annotations and without the interactive form."""
    with pikepdf.open(path, password=password) as pdf, tempfile.TemporaryDirectory() as folder:
        page = pdf.pages[number - 1].obj
        if "/Annots" in page:
            del page["/Annots"]
        if "/AcroForm" in pdf.Root:
            del pdf.Root["/AcroForm"]
        copy = pathlib.Path(folder) / "copy.pdf"
        pdf.save(copy, encryption=False)
        done = run(["pdftotext", "-f", str(number), "-l", str(number), "-enc", "UTF-8", str(copy), "-"])
        return done.returncode == 0 and not readable(done.stdout.decode("utf-8", "replace"))


def text_reason(path, password, page, number, ours):
    """The reason of a difference of the text bit from pdftotext, "" for none."""
    if not ours:
        if Classifier().page(page) & 2:
            return ""
        if Classifier(invisible_option=True).page(page) & 2:
            return INVISIBLE_TEXT
        # pdftotext's text must go with the annotations.
        if not blank_without_annotations(path, password, number):
            return ""
        if annotation_text(page):
            return ANNOTATION_TEXT
        return FIELD_VALUE_TEXT if field_value_text(page) else ""
    traced = traced_glyphs(path, password, number)
    if traced is None:
        return ""
    glyphs, width, height = traced
    shown = [g for g in glyphs if readable("".join(map(chr, g["u"])))]
    if not shown:
        return NO_READABLE_TEXT if glyphs else ""
    if all(g["x"] < 0 or g["y"] < 0 or g["x"] > width or g["y"] > height for g in shown):
        return OFF_PAGE_TEXT
    return PEER_READS_NOTHING


def text_differences(path, rel, password, pages, ours, texts):
    """(compared pages, equal pages, rows (file, page, engine, pdftotext, reason))."""
    compared = equal = 0
    rows = []
    for page, line in zip(pages, ours["page"]):
        number = int(line[0])
        if line[11].startswith("E:") or number > len(texts):
            continue
        engine = bool(int(line[11]) & 2)
        theirs = readable(texts[number - 1])
        compared += 1
        if engine == theirs:
            equal += 1
            continue
        try:
            reason = text_reason(path, password, page.obj, number, engine)
        except Exception as e:
            reason = f"the reason cannot be read ({type(e).__name__})"
        rows.append((rel, number, "text" if engine else "-", "text" if theirs else "-", reason))
    return compared, equal, rows

# --- the other four bits against independent readers ----------------------
#
# bitmap: the page has rows in `pdfimages -list`; vector graphics: `mutool
# trace` fills or strokes a path in the page's own content (clips are not
# painting); patterns: the page's resources, or those of a form below them,
# name a pattern, a shading or a Pattern colour space (pikepdf); form
# fields: one of the page's annotations is a widget of the interactive
# form's field tree (pikepdf).

def run_pdfimages(path, password):
    """Page number to the image types `pdfimages -list` lists on it, or None."""
    tries = [[]] if not password else [["-upw", password], ["-opw", password]]
    for credentials in tries:
        done = run(["pdfimages", "-list"] + credentials + [str(path)])
        if done.returncode == 0:
            pages = {}
            for line in done.stdout.decode("latin-1").splitlines()[2:]:
                cells = line.split()
                if len(cells) > 2 and cells[0].isdigit():
                    pages.setdefault(int(cells[0]), []).append(cells[2])
            return pages
    return None


TRACE_LINE = re.compile(r"^( *)<(/?)([a-z_]+)")
TRACE_PAGE = re.compile(r'^<page number="(\d+)"')
TRACE_PAINTS = {"fill_path", "stroke_path"}


def run_trace_events(path, password):
    """Page number to {"content": names, "annotations": names}: the elements
    `mutool trace` shows on each page it traced to its end, or None when it
    traced none. As in trace_glyphs, past the page's second top-level
    set_default_colorspaces the elements are those of annotations."""
    cached = None if password else cached_trace(path, CPU_SECONDS)
    if cached is not None:
        return trace_events(io.BytesIO(cached[1]))
    args = ["mutool", "trace"] + (["-p", password] if password else []) + [str(path)]
    with subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL) as tool:
        limit_cpu(tool.pid)
        return trace_events(tool.stdout)


def trace_events(lines):
    pages, page, defaults = {}, None, 0
    for raw in lines:
        line = raw.decode("latin-1")
        m = TRACE_LINE.match(line)
        if not m:
            continue
        indent, closing, name = m.groups()
        if name == "page" and not indent:
            if closing and page is not None:
                pages[page[0]] = page[1]
                page = None
            elif not closing:
                number = TRACE_PAGE.match(line)
                page = (int(number.group(1)), {"content": set(), "annotations": set()}) if number else None
                defaults = 0
        elif page is None:
            continue
        elif name == "set_default_colorspaces" and not indent:
            defaults += 1
        elif not closing:
            page[1]["annotations" if defaults > 1 else "content"].add(name)
    return pages or None


def resource_tree(resources):
    """The resource dictionary and those of the form XObjects below it, at
    any depth, each once."""
    found, seen, todo = [], set(), [resources]
    while todo:
        r = todo.pop()
        if not isinstance(r, pikepdf.Dictionary) or (r.objgen != (0, 0) and r.objgen in seen):
            continue
        seen.add(r.objgen)
        found.append(r)
        xobjects = r.get("/XObject")
        if isinstance(xobjects, pikepdf.Dictionary):
            for key in xobjects.keys():
                x = xobjects[key]
                if isinstance(x, pikepdf.Stream) and x.get("/Subtype") == pikepdf.Name.Form and x.objgen not in seen:
                    seen.add(x.objgen)
                    todo.append(x.get("/Resources"))
    return found


def entries(resources, key):
    d = resources.get(key)
    return [d[k] for k in d.keys()] if isinstance(d, pikepdf.Dictionary) else []


def names_pattern(resources):
    if entries(resources, "/Pattern") or entries(resources, "/Shading"):
        return True
    for space in entries(resources, "/ColorSpace"):
        name = space[0] if isinstance(space, pikepdf.Array) and len(space) > 0 else space
        if name == pikepdf.Name.Pattern:
            return True
    return False


def names_pattern_tree(resources):
    return any(names_pattern(r) for r in resource_tree(resources))


def field_widgets(pdf):
    """The widget annotations of the interactive form's field tree (a
    terminal field merged with its widget included)."""
    found, seen = set(), set()
    form = pdf.Root.get("/AcroForm")
    fields = form.get("/Fields") if isinstance(form, pikepdf.Dictionary) else None
    todo = list(fields) if isinstance(fields, pikepdf.Array) else []
    while todo:
        node = todo.pop()
        if not isinstance(node, pikepdf.Dictionary) or node.objgen in seen:
            continue
        seen.add(node.objgen)
        if node.get("/Subtype") == pikepdf.Name.Widget:
            found.add(node.objgen)
        kids = node.get("/Kids")
        if isinstance(kids, pikepdf.Array):
            todo.extend(kids)
    return found


def page_annotations(page):
    annots = page.get("/Annots")
    return [a for a in annots if isinstance(a, pikepdf.Dictionary)] if isinstance(annots, pikepdf.Array) else []


# Why a bit and its reader differ on a page; each is checked on the page
# before it is given. The analysis reads the page's content and the forms
# it draws, no annotation appearances, soft masks or glyph procedures, and
# stops once text, images and vector graphics are found.
ANNOTATION_IMAGES = "images only in annotation appearances"
SOFT_MASK_IMAGES = "images only in the soft masks of graphics states"
IMAGE_WITHOUT_SIZE = "images without a Width and Height (both readers drop them)"
SHADING_PATTERN_PAINTS = "paths painted only with shading patterns (mutool clips to the path and fills the shading)"
TYPE3_PATHS = "paths only in Type 3 glyph procedures (mutool traces them as paths)"
PATTERN_AFTER_STOP = "patterns only in a form drawn after the analysis stopped"
WIDGET_OUTSIDE_FIELDS = "widget annotations outside the interactive form's field tree"


def walks_to(stream, bit):
    return bool(Classifier().walk(stream, stream.get("/Resources"), 1, [stream.objgen]) & bit)


def soft_mask_groups(resources):
    for r in resource_tree(resources):
        for state in entries(r, "/ExtGState"):
            mask = state.get("/SMask") if isinstance(state, pikepdf.Dictionary) else None
            group = mask.get("/G") if isinstance(mask, pikepdf.Dictionary) else None
            if isinstance(group, pikepdf.Stream):
                yield group


def valid_size(image):
    return all(isinstance(image.get(k), int) and int(image.get(k)) > 0 for k in ("/Width", "/Height"))


def type3_paints(resources):
    for r in resource_tree(resources):
        for font in entries(r, "/Font"):
            if not isinstance(font, pikepdf.Dictionary) or font.get("/Subtype") != pikepdf.Name.Type3:
                continue
            for procedure in entries(font, "/CharProcs"):
                if isinstance(procedure, pikepdf.Stream) and any(
                        str(op) in PAINTS for _, op in pikepdf.parse_content_stream(procedure)):
                    return True
    return False


def bitmap_reason(page, ours, trace):
    resources = resources_of(page)
    if not ours:
        if any(walks_to(s, 4) for a in page_annotations(page) for s in appearance_streams(a)):
            return ANNOTATION_IMAGES
        if any(walks_to(g, 4) for g in soft_mask_groups(resources)):
            return SOFT_MASK_IMAGES
        return ""
    images = [x for r in resource_tree(resources) for x in entries(r, "/XObject")
              if isinstance(x, pikepdf.Stream) and x.get("/Subtype") == pikepdf.Name.Image]
    if images and not any(valid_size(x) for x in images) and trace is None:
        return IMAGE_WITHOUT_SIZE
    return ""


def vector_reason(page, ours, trace):
    resources = resources_of(page)
    if ours:
        shadings = [p for r in resource_tree(resources) for p in entries(r, "/Pattern")
                    if isinstance(p, pikepdf.Object) and p.get("/PatternType") == 2]
        if shadings and "fill_shade" in trace["content"] and not trace["content"] & TRACE_PAINTS:
            return SHADING_PATTERN_PAINTS
        return ""
    if type3_paints(resources):
        return TYPE3_PATHS
    return ""


def pattern_reason(page, ours):
    if not ours and Classifier(stop_early=False).page(page) & 0x10:
        return PATTERN_AFTER_STOP
    return ""


def form_reason(page, ours, widgets):
    annots = page_annotations(page)
    if ours and not any(a.objgen in widgets for a in annots):
        return WIDGET_OUTSIDE_FIELDS
    return ""


# Bit, its reader's name, the goal (a share below it fails) and the pages
# that must be compared.
BITS = (("bitmap", 0x04, "pdfimages -list", 99.0, 800), ("vector", 0x08, "mutool trace", 99.0, 780),
        ("pattern", 0x10, "pikepdf resources", 99.0, 800), ("form", 0x20, "pikepdf widgets", 99.0, 800))


def bit_differences(path, rel, password, pdf, pages, ours, notes):
    """For each of the four bits: [compared pages, equal pages, rows (file,
    page, engine, reader, reason)]."""
    result = {name: [0, 0, []] for name, *_ in BITS}
    images = run_pdfimages(path, password)
    traces = run_trace_events(path, password)
    if images is None:
        notes.append("pdfimages -list fails on it")
    widgets = field_widgets(pdf)
    for page, line in zip(pages, ours["page"]):
        number = int(line[0])
        if line[11].startswith("E:"):
            continue
        value = int(line[11])
        trace = traces.get(number) if traces else None
        theirs = {
            "bitmap": None if images is None else bool(images.get(number)),
            "vector": None if trace is None else bool(trace["content"] & TRACE_PAINTS),
            "pattern": names_pattern_tree(resources_of(page.obj)),
            "form": any(a.objgen in widgets for a in page_annotations(page.obj)),
        }
        if trace is None:
            notes.append(f"page {number}: mutool trace does not reach its end")
        for name, bit, *_ in BITS:
            if theirs[name] is None:
                continue
            engine = bool(value & bit)
            entry = result[name]
            entry[0] += 1
            if engine == theirs[name]:
                entry[1] += 1
                continue
            try:
                if name == "bitmap":
                    reason = bitmap_reason(page.obj, engine, trace)
                elif name == "vector":
                    reason = vector_reason(page.obj, engine, trace)
                elif name == "pattern":
                    reason = pattern_reason(page.obj, engine)
                else:
                    reason = form_reason(page.obj, engine, widgets)
            except Exception as e:
                reason = ""
                notes.append(f"page {number}: the {name} reason cannot be read ({type(e).__name__})")
            entry[2].append((rel, number, name if engine else "-", "-" if engine else name, reason))
    return result



def check_file(job):
    probe, libdir, corpus, rel, password, check = job
    path = pathlib.Path(corpus) / rel
    fonts = list_fonts(path, password)
    code, out, err = run_probe(probe, libdir, path, password, fonts)
    ours = parse_probe(out)
    report = {"file": rel, "password": password or "-", "engine_pages": ours["pages"] if ours["pages"] is not None else "-",
              "engine_boxes": "-", "engine_content": "-", "info_texts": "-", "font_matches": "-",
              "font_match_misses": "-", "engine_error": ours["error"] or "-",
              "pdfinfo": 0, "with_info": 0, "box_rows": [],
              "text_pages": 0, "text_equal": 0, "text_rows": [], "bits": {}}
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
        texts = run_pdftotext(path, password)
        if texts is None:
            notes.append("pdftotext fails on it")
        elif len(texts) != len(pages):
            notes.append(f"pdftotext writes {len(texts)} pages of {len(pages)}")
        else:
            report["text_pages"], report["text_equal"], report["text_rows"] = text_differences(
                path, rel, password, pages, ours, texts)
        report["bits"] = bit_differences(path, rel, password, pdf, pages, ours, notes)
        # One run gives both: the information in UTF-8 with ISO dates, and
        # every page's boxes.
        boxes = fields = run_pdfinfo(path, password, ["-isodates", "-enc", "UTF-8", "-box", "-f", "1", "-l",
                                                      str(max(1, len(pages)))])
        if boxes is None:
            notes.append("pdfinfo -box fails on it")
        else:
            report["box_rows"] = box_differences(rel, pages, ours, pdfinfo_pages(boxes))
            for row in report["box_rows"]:
                if not row[5]:
                    problems.append(f"page {row[1]}: {row[2]} engine {row[3]} pdfinfo {row[4]}, no reason known")
        info = pdf.trailer.get("/Info")
        if ours["info"] is not None:
            keys = ("Title", "Author", "Subject", "Keywords", "Creator", "Producer")
            got = ours["info"][:6]
            report["with_info"] = int(isinstance(info, pikepdf.Dictionary))
            if not isinstance(info, pikepdf.Dictionary):
                # No information dictionary: the library's default, which
                # pdfinfo has no word for.
                want = info_oracle(pdf)
            elif fields is None:
                notes.append("pdfinfo fails on it; texts against pikepdf")
                want = info_oracle(pdf)
            else:
                fields = pdfinfo_fields(fields)
                report["pdfinfo"] = 1
                want = [flat(fields.get(key, "")) for key in keys]
            report["info_texts"] = sum(1 for a, b in zip(got, want) if a == b)
            for key, a, b in zip(keys, got, want):
                if a != b:
                    problems.append(f"{key}: engine {a!r} oracle {b!r}")
            for key, a in zip(("CreationDate", "ModDate"), ours["info"][6:8]):
                if fields is None or not isinstance(info, pikepdf.Dictionary):
                    b = date_oracle(info, "/" + key)
                    if b is None:
                        notes.append(f"{key} not in the PDF form; engine {a}")
                    elif a != b:
                        problems.append(f"{key}: engine {a} oracle {b}")
                    continue
                b = fields.get(key, "-").strip() or "-"
                raw = info.get("/" + key)
                written = bytes(raw).decode("latin-1") if isinstance(raw, pikepdf.String) else None
                if b != "-" and not ISO.match(b):
                    notes.append(f"{key} that poppler does not parse ({b!r}); engine {a}")
                elif written is not None and not written.startswith(("D:", "d:")) and a == "-":
                    # The typed layer reads a date only after its prefix;
                    # poppler reads the digits of one without it.
                    notes.append(f"{key} without D: ({written!r}): engine none, pdfinfo {b}")
                elif poppler_date(a) != b:
                    problems.append(f"{key}: engine {a} pdfinfo {b}")
            if ours["trapped"] is None:
                problems.append("no Trapped from the probe")
            elif ours["trapped"] != trapped_oracle(info):
                problems.append(f"Trapped: engine {ours['trapped']} pikepdf {trapped_oracle(info)}")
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
    box_rows = [r for row in rows for r in row["box_rows"]]
    with open(out / "engine-pdfinfo-boxes.tsv", "w", encoding="utf-8") as f:
        f.write("file\tpage\twhat\tengine\tpdfinfo\treason\n")
        for r in box_rows:
            f.write("\t".join(str(v) for v in r[:5]) + "\t" + (r[5] or "UNEXPLAINED") + "\n")
    text_rows = [r for row in rows for r in row["text_rows"]]
    with open(out / "content-info-text.tsv", "w", encoding="utf-8") as f:
        f.write("file\tpage\tengine\tpdftotext\treason\n")
        for r in text_rows:
            f.write("\t".join(str(v) for v in r[:4]) + "\t" + (r[4] or "UNEXPLAINED") + "\n")
    text_pages = sum(row["text_pages"] for row in rows)
    text_equal = sum(row["text_equal"] for row in rows)
    by_reason = {}
    for r in text_rows:
        by_reason[r[4] or "UNEXPLAINED"] = by_reason.get(r[4] or "UNEXPLAINED", 0) + 1
    by_rule = sum(n for reason, n in by_reason.items() if reason in RULE_REASONS)
    share = 100.0 * text_equal / max(text_pages, 1)
    by_rules_share = 100.0 * (text_equal + by_rule) / max(text_pages, 1)
    print(f"text bit equal to pdftotext's on {text_equal} of {text_pages} pages ({share:.2f} %, goal "
          f"{TEXT_GOAL:.1f}); by the analysis' rules {by_rule}, the others: "
          + ", ".join(f"{reason} {n}" for reason, n in sorted(by_reason.items()))
          + f"; with the differences the rules explain, {by_rules_share:.2f} % (content-info-text.tsv)")
    for r in text_rows:
        if not r[4] or r[4] not in RULE_REASONS + (PEER_READS_NOTHING,):
            failures += 1
            print(f"FAIL {r[0]} page {r[1]}: text bit {r[2]}, pdftotext {r[3]}, {r[4] or 'no reason known'}")
    for name, _, reader, goal, at_least in BITS:
        compared = sum(row["bits"][name][0] for row in rows if row["bits"])
        equal = sum(row["bits"][name][1] for row in rows if row["bits"])
        differences = [r for row in rows if row["bits"] for r in row["bits"][name][2]]
        with open(out / f"content-info-{name}.tsv", "w", encoding="utf-8") as f:
            f.write(f"file\tpage\tengine\t{reader}\treason\n")
            for r in differences:
                f.write("\t".join(str(v) for v in r[:4]) + "\t" + (r[4] or "UNEXPLAINED") + "\n")
        counts = {}
        for r in differences:
            counts[r[4] or "UNEXPLAINED"] = counts.get(r[4] or "UNEXPLAINED", 0) + 1
        part = 100.0 * equal / max(compared, 1)
        print(f"{name} bit equal to {reader} on {equal} of {compared} pages ({part:.2f} %, goal {goal:.1f}): "
              + (", ".join(f"{reason} {n}" for reason, n in sorted(counts.items())) or "no differences")
              + f" (content-info-{name}.tsv)")
        for r in differences:
            if not r[4]:
                failures += 1
                print(f"FAIL {r[0]} page {r[1]}: {name} bit {r[2]}, {reader} {r[3]}, no reason known")
        if compared < at_least:
            failures += 1
            print(f"FAIL the {name} bit was compared on {compared} pages only")
        if part < goal:
            failures += 1
            print(f"FAIL the {name} bit's agreement fell below {goal} %")
    # A comparison of too few pages is no comparison.
    if text_pages < TEXT_PAGES_AT_LEAST:
        failures += 1
        print(f"FAIL the text bit was compared on {text_pages} pages only")
    if share < TEXT_FLOOR:
        failures += 1
        print(f"FAIL the text bit's agreement fell below {TEXT_FLOOR} %")
    # Like with like (what the analysis reads), the goal holds.
    if by_rules_share < TEXT_GOAL:
        failures += 1
        print(f"FAIL the text bit's agreement with the differences its rules explain fell below {TEXT_GOAL} %")
    # A comparison that pdfinfo never answered is no comparison.
    compared = sum(row["pdfinfo"] for row in rows)
    with_info = sum(row["with_info"] for row in rows)
    if compared == 0 or compared * 10 < with_info * 9:
        failures += 1
        print(f"FAIL pdfinfo compared only {compared} of the {with_info} information dictionaries")
    matched = sum(r["font_matches"] for r in rows if r["font_matches"] != "-")
    missed = sum(r["font_match_misses"] for r in rows if r["font_match_misses"] != "-")
    print(f"{len(rows)} runs, {compared} of {with_info} information dictionaries against pdfinfo, "
          f"{len(box_rows)} box differences from pdfinfo (engine-pdfinfo-boxes.tsv), "
          f"fonts: {matched} matched, {missed} missed, {failures} mismatches")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
