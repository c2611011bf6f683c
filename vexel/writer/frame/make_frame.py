#!/usr/bin/env python3
"""Writes the built-in DXF texts from the tables below.

    make_frame.py OUTDIR          Header.dxf, Header18.dxf, Footer.dxf and
                                  FrameMarks.h into OUTDIR
    make_frame.py --embed OUT.cpp TEXTS...
                                  the texts as C++ byte strings (the build's step)

The drawing is our own: an empty AutoCAD R2000 (AC1015) / 2004 (AC1018)
drawing in millimetres on an A3 sheet, every object owned and every pointer
resolved, built-in handles at most hex 200 so that the writer's decimal
handles from 201 on, read as hexadecimal, lie above them.

The writer patches three places of the header by position; FrameMarks.h
carries where they are, and this script refuses texts whose markers have
lost the relative layout the patches rely on.
"""

import os
import sys

CRLF = "\r\n"

# Group-code ranges whose integer values are right-aligned.
def _width(code):
    if 60 <= code <= 79 or 170 <= code <= 179 or 270 <= code <= 289 or 370 <= code <= 389 or code == 1070:
        return 6
    if 90 <= code <= 99 or code == 1071:
        return 9
    return 0


class Text:
    def __init__(self):
        self.lines = []

    def tag(self, code, value):
        self.lines.append("%3d" % code)
        if isinstance(value, int):
            w = _width(code)
            self.lines.append(("%*d" % (w, value)) if w else str(value))
        else:
            self.lines.append(value)

    def tags(self, pairs):
        for code, value in pairs:
            self.tag(code, value)

    def render(self):
        return "".join(line + CRLF for line in self.lines)


class Handles:
    """Handles by name, given out in order of first use."""

    def __init__(self):
        self.names = {}

    def __call__(self, name):
        if name not in self.names:
            self.names[name] = len(self.names) + 1
        return "%X" % self.names[name]


H = Handles()

GUID_FINGERPRINT = "{4F1C2B7A-9D3E-4A61-B8E2-5C0D7F19A3B4}"
GUID_VERSION = "{A82E6D15-3B7F-4C90-9E14-D6F2B0C8751E}"
# 2023-02-24 12:00 and 2024-06-01 09:30, as Julian dates.
TD_CREATE = "2460000.0"
TD_UPDATE = "2460462.895833333"

def p3(x, y, z="0.0"):
    return [(10, x), (20, y), (30, z)]

def p2(x, y):
    return [(10, x), (20, y)]

# The dimension variables of the "Standard" style, metric, text and arrows 2.5.
DIMVARS = [
    ("DIMSCALE", 40, "1.0"), ("DIMASZ", 40, "2.5"), ("DIMEXO", 40, "0.625"), ("DIMDLI", 40, "3.75"),
    ("DIMEXE", 40, "1.25"), ("DIMRND", 40, "0.0"), ("DIMDLE", 40, "0.0"), ("DIMTP", 40, "0.0"),
    ("DIMTM", 40, "0.0"), ("DIMTXT", 40, "2.5"), ("DIMCEN", 40, "2.5"), ("DIMTSZ", 40, "0.0"),
    ("DIMTOL", 70, 0), ("DIMLIM", 70, 0), ("DIMTIH", 70, 0), ("DIMTOH", 70, 0),
    ("DIMSE1", 70, 0), ("DIMSE2", 70, 0), ("DIMTAD", 70, 1), ("DIMZIN", 70, 8),
    ("DIMBLK", 1, ""), ("DIMASO", 70, 1), ("DIMSHO", 70, 1), ("DIMPOST", 1, ""),
    ("DIMAPOST", 1, ""), ("DIMALT", 70, 0), ("DIMALTD", 70, 3), ("DIMALTF", 40, "0.03937007874016"),
    ("DIMLFAC", 40, "1.0"), ("DIMTOFL", 70, 1), ("DIMTVP", 40, "0.0"), ("DIMTIX", 70, 0),
    ("DIMSOXD", 70, 0), ("DIMSAH", 70, 0), ("DIMBLK1", 1, ""), ("DIMBLK2", 1, ""),
    ("DIMSTYLE", 2, "Standard"), ("DIMCLRD", 70, 0), ("DIMCLRE", 70, 0), ("DIMCLRT", 70, 0),
    ("DIMTFAC", 40, "1.0"), ("DIMGAP", 40, "0.625"), ("DIMJUST", 70, 0), ("DIMSD1", 70, 0),
    ("DIMSD2", 70, 0), ("DIMTOLJ", 70, 0), ("DIMTZIN", 70, 8), ("DIMALTZ", 70, 0),
    ("DIMALTTZ", 70, 0), ("DIMUPT", 70, 0), ("DIMDEC", 70, 2), ("DIMTDEC", 70, 2),
    ("DIMALTU", 70, 2), ("DIMALTTD", 70, 3), ("DIMTXSTY", 7, "Standard"), ("DIMAUNIT", 70, 0),
    ("DIMADEC", 70, 0), ("DIMALTRND", 40, "0.0"), ("DIMAZIN", 70, 0), ("DIMDSEP", 70, 44),
    ("DIMATFIT", 70, 3), ("DIMFRAC", 70, 0), ("DIMLDRBLK", 1, ""), ("DIMLUNIT", 70, 2),
    ("DIMLWD", 70, -2), ("DIMLWE", 70, -2), ("DIMTMOVE", 70, 0),
]

def ucs_vars(prefix):
    zero = p3("0.0", "0.0")
    return [
        (prefix + "BASE", [(2, "")]),
        (prefix + "NAME", [(2, "")]),
        (prefix + "ORG", zero),
        (prefix + "XDIR", p3("1.0", "0.0")),
        (prefix + "YDIR", p3("0.0", "1.0")),
        (prefix + "ORTHOREF", [(2, "")]),
        (prefix + "ORTHOVIEW", [(70, 0)]),
        (prefix + "ORGTOP", zero),
        (prefix + "ORGBOTTOM", zero),
        (prefix + "ORGLEFT", zero),
        (prefix + "ORGRIGHT", zero),
        (prefix + "ORGFRONT", zero),
        (prefix + "ORGBACK", zero),
    ]

def header_variables(version):
    v = [
        ("ACADVER", [(1, version)]),
        ("ACADMAINTVER", [(70, 20)]),
        ("DWGCODEPAGE", [(3, "ANSI_1252")]),
        ("INSBASE", p3("0.0", "0.0")),
        ("EXTMIN", p3("0.0", "0.0")),
        ("EXTMAX", p3("350.0", "199.8990827291587")),
        ("LIMMIN", p2("0.0", "0.0")),
        ("LIMMAX", p2("420.0", "297.0")),
        ("ORTHOMODE", [(70, 0)]),
        ("REGENMODE", [(70, 1)]),
        ("FILLMODE", [(70, 1)]),
        ("QTEXTMODE", [(70, 0)]),
        ("MIRRTEXT", [(70, 0)]),
        ("LTSCALE", [(40, "1.0")]),
        ("ATTMODE", [(70, 1)]),
        ("TEXTSIZE", [(40, "2.5")]),
        ("TRACEWID", [(40, "1.0")]),
        ("TEXTSTYLE", [(7, "Standard")]),
        ("CLAYER", [(8, "0")]),
        ("CELTYPE", [(6, "ByLayer")]),
        ("CECOLOR", [(62, 256)]),
        ("CELTSCALE", [(40, "1.0")]),
        ("DISPSILH", [(70, 0)]),
    ]
    v += [(name, [(code, value)]) for name, code, value in DIMVARS]
    v += [
        ("LUNITS", [(70, 2)]),
        ("LUPREC", [(70, 4)]),
        ("SKETCHINC", [(40, "1.0")]),
        ("FILLETRAD", [(40, "0.0")]),
        ("AUNITS", [(70, 0)]),
        ("AUPREC", [(70, 0)]),
        ("MENU", [(1, ".")]),
        ("ELEVATION", [(40, "0.0")]),
        ("PELEVATION", [(40, "0.0")]),
        ("THICKNESS", [(40, "0.0")]),
        ("LIMCHECK", [(70, 0)]),
        ("CHAMFERA", [(40, "0.0")]),
        ("CHAMFERB", [(40, "0.0")]),
        ("CHAMFERC", [(40, "0.0")]),
        ("CHAMFERD", [(40, "0.0")]),
        ("SKPOLY", [(70, 0)]),
        ("TDCREATE", [(40, TD_CREATE)]),
        ("TDUCREATE", [(40, TD_CREATE)]),
        ("TDUPDATE", [(40, TD_UPDATE)]),
        ("TDUUPDATE", [(40, TD_UPDATE)]),
        ("TDINDWG", [(40, "0.0")]),
        ("TDUSRTIMER", [(40, "0.0")]),
        ("USRTIMER", [(70, 1)]),
        ("ANGBASE", [(50, "0.0")]),
        ("ANGDIR", [(70, 0)]),
        ("PDMODE", [(70, 0)]),
        ("PDSIZE", [(40, "0.0")]),
        ("PLINEWID", [(40, "0.0")]),
        ("SPLFRAME", [(70, 0)]),
        ("SPLINETYPE", [(70, 6)]),
        ("SPLINESEGS", [(70, 8)]),
        # Eight blanks: the writer puts each file's seed here.
        ("HANDSEED", [(5, " " * 8)]),
        ("SURFTAB1", [(70, 6)]),
        ("SURFTAB2", [(70, 6)]),
        ("SURFTYPE", [(70, 6)]),
        ("SURFU", [(70, 6)]),
        ("SURFV", [(70, 6)]),
    ]
    v += ucs_vars("UCS") + ucs_vars("PUCS")
    v += [("USERI%d" % i, [(70, 0)]) for i in range(1, 6)]
    v += [("USERR%d" % i, [(40, "0.0")]) for i in range(1, 6)]
    v += [
        ("WORLDVIEW", [(70, 1)]),
        ("SHADEDGE", [(70, 3)]),
        ("SHADEDIF", [(70, 70)]),
        ("TILEMODE", [(70, 1)]),
        ("MAXACTVP", [(70, 64)]),
        ("PINSBASE", p3("0.0", "0.0")),
        ("PLIMCHECK", [(70, 0)]),
        ("PEXTMIN", p3("0.0", "0.0")),
        ("PEXTMAX", p3("0.0", "0.0")),
        ("PLIMMIN", p2("0.0", "0.0")),
        # LibreCAD takes its paper from here.
        ("PLIMMAX", p2("420.0", "297.0")),
        ("UNITMODE", [(70, 0)]),
        ("VISRETAIN", [(70, 1)]),
        ("PLINEGEN", [(70, 0)]),
        ("PSLTSCALE", [(70, 1)]),
        ("TREEDEPTH", [(70, 3020)]),
        ("CMLSTYLE", [(2, "Standard")]),
        ("CMLJUST", [(70, 0)]),
        ("CMLSCALE", [(40, "20.0")]),
        ("PROXYGRAPHICS", [(70, 1)]),
        ("MEASUREMENT", [(70, 1)]),
        ("CELWEIGHT", [(370, -1)]),
        ("ENDCAPS", [(280, 0)]),
        ("JOINSTYLE", [(280, 0)]),
        ("LWDISPLAY", [(290, "0")]),
        # Millimetres; the writer puts 1 here for inches.
        ("INSUNITS", [(70, 4)]),
        ("HYPERLINKBASE", [(1, "")]),
        ("STYLESHEET", [(1, "")]),
        ("XEDIT", [(290, "1")]),
        ("CEPSNTYPE", [(380, "0")]),
        ("PSTYLEMODE", [(290, "1")]),
        ("FINGERPRINTGUID", [(2, GUID_FINGERPRINT)]),
        ("VERSIONGUID", [(2, GUID_VERSION)]),
        ("EXTNAMES", [(290, "1")]),
        ("PSVPSCALE", [(40, "0.0")]),
        ("OLESTARTUP", [(290, "0")]),
    ]
    assert len(v) == 199, len(v)
    assert len(DIMVARS) == 67
    return v

# Record name, C++ class, application, proxy flags, instances (AC1018 only).
CLASSES = [
    ("ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", "ObjectDBX Classes", 0, 0),
    ("ACDBPLACEHOLDER", "AcDbPlaceHolder", "ObjectDBX Classes", 0, 0),
    ("LAYOUT", "AcDbLayout", "ObjectDBX Classes", 0, 0),
    ("DICTIONARYVAR", "AcDbDictionaryVar", "ObjectDBX Classes", 0, 1),
    ("TABLESTYLE", "AcDbTableStyle", "ObjectDBX Classes", 4095, 0),
    ("MATERIAL", "AcDbMaterial", "ObjectDBX Classes", 1153, 1),
    ("VISUALSTYLE", "AcDbVisualStyle", "ObjectDBX Classes", 4095, 1),
    ("SCALE", "AcDbScale", "ObjectDBX Classes", 1153, 0),
    ("MLEADERSTYLE", "AcDbMLeaderStyle", "ACDB_MLEADERSTYLE_CLASS", 4095, 0),
    ("CELLSTYLEMAP", "AcDbCellStyleMap", "ObjectDBX Classes", 1152, 0),
    ("EXACXREFPANELOBJECT", "ExAcXREFPanelObject", "EXAC_ESW", 33793, 0),
    ("NPOCOLLECTION", "AcDbImpNonPersistentObjectsCollection", "ObjectDBX Classes", 33921, 0),
    ("LAYER_INDEX", "AcDbLayerIndex", "ObjectDBX Classes", 32768, 0),
    ("SPATIAL_INDEX", "AcDbSpatialIndex", "ObjectDBX Classes", 32768, 0),
    ("IDBUFFER", "AcDbIdBuffer", "ObjectDBX Classes", 32768, 0),
]

APPIDS = ["ACAD", "AcadAnnoPO", "AcadAnnotative", "ACAD_DSTYLE_DIMJAG", "ACAD_DSTYLE_DIMTALN",
          "ACAD_MLEADERVER", "ACAD_EXEMPT_FROM_CAD_STANDARDS"]

BLOCKS = ["*Model_Space", "*Paper_Space", "*Paper_Space0"]
LAYOUTS = [("Model", "*Model_Space"), ("Layout1", "*Paper_Space"), ("Layout2", "*Paper_Space0")]

# Metric ratios, then architectural inch-to-foot scales: (name, paper, drawing).
SCALES = [("1:1", "1.0", "1.0"), ("1:2", "1.0", "2.0"), ("1:4", "1.0", "4.0"), ("1:5", "1.0", "5.0"),
          ("1:8", "1.0", "8.0"), ("1:10", "1.0", "10.0"), ("1:16", "1.0", "16.0"), ("1:20", "1.0", "20.0"),
          ("1:30", "1.0", "30.0"), ("1:40", "1.0", "40.0"), ("1:50", "1.0", "50.0"), ("1:100", "1.0", "100.0"),
          ("2:1", "2.0", "1.0"), ("4:1", "4.0", "1.0"), ("8:1", "8.0", "1.0"), ("10:1", "10.0", "1.0"),
          ("100:1", "100.0", "1.0"),
          ("1/128\" = 1'-0\"", "0.0078125", "12.0"), ("1/64\" = 1'-0\"", "0.015625", "12.0"),
          ("1/32\" = 1'-0\"", "0.03125", "12.0"), ("1/16\" = 1'-0\"", "0.0625", "12.0"),
          ("3/32\" = 1'-0\"", "0.09375", "12.0"), ("1/8\" = 1'-0\"", "0.125", "12.0"),
          ("3/16\" = 1'-0\"", "0.1875", "12.0"), ("1/4\" = 1'-0\"", "0.25", "12.0"),
          ("3/8\" = 1'-0\"", "0.375", "12.0"), ("1/2\" = 1'-0\"", "0.5", "12.0"),
          ("3/4\" = 1'-0\"", "0.75", "12.0"), ("1\" = 1'-0\"", "1.0", "12.0"),
          ("1-1/2\" = 1'-0\"", "1.5", "12.0"), ("3\" = 1'-0\"", "3.0", "12.0"),
          ("6\" = 1'-0\"", "6.0", "12.0"), ("1'-0\" = 1'-0\"", "12.0", "12.0")]

VISUAL_STYLES = ["2dWireframe", "3D Hidden", "3dWireframe", "Basic", "Brighten", "ColorChange", "Conceptual",
                 "Dim", "Facepattern", "Flat", "FlatWithEdges", "Gouraud", "GouraudWithEdges", "Linepattern",
                 "Realistic", "Thicken"]

VARIABLES = [("CANNOSCALE", "1:1"), ("CMLEADERSTYLE", "Standard"), ("CTABLESTYLE", "Standard"),
             ("DIMASSOC", "2"), ("HIDETEXT", "1"), ("INDEXCTL", "0"), ("LAYEREVAL", "0"),
             ("LAYERNOTIFY", "0"), ("LIGHTINGUNITS", "2"), ("MSLTSCALE", "1"), ("SORTENTS", "127")]

ANNOTATIVE_XDATA = [(1001, "AcadAnnotative"), (1000, "AnnotativeData"), (1002, "{"), (1070, 1), (1070, 1),
                    (1002, "}")]


def header_text(version):
    t = Text()
    t.tags([(0, "SECTION"), (2, "HEADER")])
    for name, pairs in header_variables(version):
        t.tag(9, "$" + name)
        t.tags(pairs)
    t.tags([(0, "ENDSEC"), (0, "SECTION"), (2, "CLASSES")])
    for record, cpp, app, flags, count in CLASSES:
        t.tags([(0, "CLASS"), (1, record), (2, cpp), (3, app), (90, flags)])
        if version == "AC1018":
            t.tag(91, count)
        t.tags([(280, 0), (281, 0)])
    t.tags([(0, "ENDSEC"), (0, "SECTION"), (2, "TABLES")])
    tables(t)
    t.tags([(0, "ENDSEC"), (0, "SECTION"), (2, "BLOCKS")])
    for name in BLOCKS:
        paper = [(67, 1)] if name == "*Paper_Space" else []
        t.tags([(0, "BLOCK"), (5, H("block " + name)), (330, H("record " + name)), (100, "AcDbEntity")]
               + paper + [(8, "0"), (100, "AcDbBlockBegin"), (2, name), (70, 0)] + p3("0.0", "0.0")
               + [(3, name), (1, "")])
        t.tags([(0, "ENDBLK"), (5, H("endblk " + name)), (330, H("record " + name)), (100, "AcDbEntity")]
               + paper + [(8, "0"), (100, "AcDbBlockEnd")])
    t.tags([(0, "ENDSEC"), (0, "SECTION"), (2, "ENTITIES")])
    return t.render()


def table(t, name, records, subclass_extra=()):
    t.tags([(0, "TABLE"), (2, name), (5, H("table " + name)), (330, "0"), (100, "AcDbSymbolTable"),
            (70, len(records))])
    t.tags(subclass_extra)
    for r in records:
        t.tags(r)
    t.tags([(0, "ENDTAB")])


def record(kind, key, owner, subclass, body, handle_code=5):
    return ([(0, kind), (handle_code, H(key)), (330, H("table " + owner)), (100, "AcDbSymbolTableRecord"),
             (100, subclass)] + body)


def tables(t):
    vport = record("VPORT", "vport *Active", "VPORT", "AcDbViewportTableRecord", [
        (2, "*Active"), (70, 0), (10, "0.0"), (20, "0.0"), (11, "1.0"), (21, "1.0"),
        # Placeholders the writer overwrites per file, in lines wide enough
        # for any page it meets.
        (12, "100.0".ljust(17)), (22, "200.0".ljust(16)),
        (13, "0.0"), (23, "0.0"), (14, "10.0"), (24, "10.0"), (15, "10.0"), (25, "10.0"),
        (16, "0.0"), (26, "0.0"), (36, "1.0"), (17, "0.0"), (27, "0.0"), (37, "0.0"),
        (40, "300.0".ljust(17)), (41, "1.662222222222222"), (42, "50.0"), (43, "0.0"), (44, "0.0"),
        (50, "0.0"), (51, "0.0"), (71, 0), (72, 1000), (73, 1), (74, 3), (75, 0), (76, 0), (77, 0), (78, 0),
        (281, 0), (65, 1), (110, "0.0"), (120, "0.0"), (130, "0.0"), (111, "1.0"), (121, "0.0"), (131, "0.0"),
        (112, "0.0"), (122, "1.0"), (132, "0.0"), (79, 0), (146, "0.0")])
    table(t, "VPORT", [vport])

    def ltype(name, description):
        return record("LTYPE", "ltype " + name, "LTYPE", "AcDbLinetypeTableRecord", [
            (2, name), (70, 0), (3, description), (72, 65), (73, 0), (40, "0.0")])
    table(t, "LTYPE", [ltype("ByBlock", ""), ltype("ByLayer", ""), ltype("Continuous", "Solid line")])

    layer = record("LAYER", "layer 0", "LAYER", "AcDbLayerTableRecord", [
        (2, "0"), (70, 0), (62, 7), (6, "Continuous"), (370, -3), (390, H("placeholder Normal"))])
    table(t, "LAYER", [layer])

    def style(name, xdata):
        return record("STYLE", "style " + name, "STYLE", "AcDbTextStyleTableRecord", [
            (2, name), (70, 0), (40, "0.0"), (41, "1.0"), (50, "0.0"), (71, 0), (42, "0.2"),
            (3, "ARIAL.TTF"), (4, ""), (1001, "ACAD"), (1000, "Arial"), (1071, 34)] + xdata)
    table(t, "STYLE", [style("Standard", []), style("Annotative", ANNOTATIVE_XDATA)])
    table(t, "VIEW", [])
    table(t, "UCS", [])
    table(t, "APPID", [record("APPID", "appid " + name, "APPID", "AcDbRegAppTableRecord", [(2, name), (70, 0)])
                       for name in APPIDS])

    def dimstyle(name, xdata):
        return record("DIMSTYLE", "dimstyle " + name, "DIMSTYLE", "AcDbDimStyleTableRecord", [
            (2, name), (70, 0), (41, "2.5"), (42, "0.625"), (43, "3.75"), (44, "1.25"), (73, 0), (74, 0),
            (77, 1), (78, 8), (140, "2.5"), (141, "2.5"), (143, "0.03937007874016"), (147, "0.625"),
            (171, 3), (172, 1), (271, 2), (272, 2), (274, 3), (278, 44), (283, 0), (284, 8),
            (340, H("style Standard"))] + xdata, handle_code=105)
    styles = [dimstyle("Standard", []), dimstyle("Annotative", ANNOTATIVE_XDATA)]
    table(t, "DIMSTYLE", styles,
          [(100, "AcDbDimStyleTable"), (71, len(styles))] + [(340, H("dimstyle " + n)) for n in ("Standard", "Annotative")])
    table(t, "BLOCK_RECORD", [
        record("BLOCK_RECORD", "record " + block, "BLOCK_RECORD", "AcDbBlockTableRecord",
               [(2, block), (340, H("layout " + layout))])
        for layout, block in LAYOUTS])


def owned(kind, key, owner):
    """Head of an object owned by the dictionary `owner`."""
    return [(0, kind), (5, H(key)), (102, "{ACAD_REACTORS"), (330, H(owner)), (102, "}"), (330, H(owner))]


def dictionary(t, key, owner, entries, kind="DICTIONARY", tail=()):
    head = ([(0, kind), (5, H(key)), (330, "0")] if owner is None else owned(kind, key, owner))
    t.tags(head + [(100, "AcDbDictionary"), (281, 1)])
    for name, target in entries:
        t.tags([(3, name), (350, H(target))])
    t.tags(tail)


def layout_object(t, name, block, index):
    model = name == "Model"
    t.tags(owned("LAYOUT", "layout " + name, "dict ACAD_LAYOUT") + [
        (100, "AcDbPlotSettings"), (1, ""), (2, "none_device"), (4, "ISO_A3_(420.00_x_297.00_MM)"), (6, ""),
        (40, "0.0"), (41, "0.0"), (42, "0.0"), (43, "0.0"), (44, "420.0"), (45, "297.0"), (46, "0.0"),
        (47, "0.0"), (48, "0.0"), (49, "0.0"), (140, "0.0"), (141, "0.0"), (142, "1.0"), (143, "1.0"),
        (70, 1712 if model else 688), (72, 1), (73, 0), (74, 5), (7, ""), (75, 16 if model else 0),
        (147, "1.0"), (148, "0.0"), (149, "0.0"),
        (100, "AcDbLayout"), (1, name), (70, 1), (71, index)] + p2("0.0", "0.0")
        + [(11, "420.0"), (21, "297.0"), (12, "0.0"), (22, "0.0"), (32, "0.0"),
           (14, "0.0"), (24, "0.0"), (34, "0.0"), (15, "0.0"), (25, "0.0"), (35, "0.0"), (146, "0.0"),
           (13, "0.0"), (23, "0.0"), (33, "0.0"), (16, "1.0"), (26, "0.0"), (36, "0.0"),
           (17, "0.0"), (27, "1.0"), (37, "0.0"), (76, 0), (330, H("record " + block))]
        + ([(331, H("vport *Active"))] if model else []))


def footer_text():
    t = Text()
    t.tags([(0, "ENDSEC"), (0, "SECTION"), (2, "OBJECTS")])
    root = [("ACAD_COLOR", "dict ACAD_COLOR"), ("ACAD_GROUP", "dict ACAD_GROUP"),
            ("ACAD_LAYOUT", "dict ACAD_LAYOUT"), ("ACAD_MATERIAL", "dict ACAD_MATERIAL"),
            ("ACAD_MLEADERSTYLE", "dict ACAD_MLEADERSTYLE"), ("ACAD_MLINESTYLE", "dict ACAD_MLINESTYLE"),
            ("ACAD_PLOTSETTINGS", "dict ACAD_PLOTSETTINGS"), ("ACAD_PLOTSTYLENAME", "dict ACAD_PLOTSTYLENAME"),
            ("ACAD_SCALELIST", "dict ACAD_SCALELIST"), ("ACAD_TABLESTYLE", "dict ACAD_TABLESTYLE"),
            ("ACAD_VISUALSTYLE", "dict ACAD_VISUALSTYLE"), ("ACDB_RECOMPOSE_DATA", "xrecord recompose"),
            ("AcDbVariableDictionary", "dict AcDbVariableDictionary"), ("DWGPROPS", "xrecord DWGPROPS")]
    dictionary(t, "root", None, root)
    nod = "root"
    dictionary(t, "dict ACAD_COLOR", nod, [])
    dictionary(t, "dict ACAD_GROUP", nod, [])
    dictionary(t, "dict ACAD_LAYOUT", nod, [(n, "layout " + n) for n, _ in LAYOUTS])
    materials = ["ByBlock", "ByLayer", "Global"]
    dictionary(t, "dict ACAD_MATERIAL", nod, [(n, "material " + n) for n in materials])
    dictionary(t, "dict ACAD_MLEADERSTYLE", nod, [(n, "mleaderstyle " + n) for n in ("Annotative", "Standard")])
    dictionary(t, "dict ACAD_MLINESTYLE", nod, [("Standard", "mlinestyle Standard")])
    dictionary(t, "dict ACAD_PLOTSETTINGS", nod, [])
    dictionary(t, "dict ACAD_PLOTSTYLENAME", nod, [("Normal", "placeholder Normal")], kind="ACDBDICTIONARYWDFLT",
               tail=[(100, "AcDbDictionaryWithDefault"), (340, H("placeholder Normal"))])
    dictionary(t, "dict ACAD_SCALELIST", nod, [("A%d" % i, "scale %d" % i) for i in range(len(SCALES))])
    dictionary(t, "dict ACAD_TABLESTYLE", nod, [("Standard", "tablestyle Standard")])
    dictionary(t, "dict ACAD_VISUALSTYLE", nod, [(n, "visualstyle " + n) for n in VISUAL_STYLES])
    dictionary(t, "dict AcDbVariableDictionary", nod, [(n, "variable " + n) for n, _ in VARIABLES])

    t.tags(owned("XRECORD", "xrecord recompose", nod) + [(100, "AcDbXrecord"), (280, 1), (90, 1)])
    t.tags(owned("XRECORD", "xrecord DWGPROPS", nod) + [
        (100, "AcDbXrecord"), (280, 1), (1, "DWGPROPS COOKIE"), (2, ""), (3, ""), (4, ""), (6, ""), (7, ""),
        (8, ""), (9, "")] + [(300 + i, "=") for i in range(10)] + [
        (40, "0.0"), (41, TD_CREATE), (42, TD_UPDATE), (1, ""), (90, 0)])
    for index, (name, block) in enumerate(LAYOUTS):
        layout_object(t, name, block, index)
    for name in materials:
        t.tags(owned("MATERIAL", "material " + name, "dict ACAD_MATERIAL") + [(100, "AcDbMaterial"), (1, name)])
    for name in ("Annotative", "Standard"):
        t.tags(owned("MLEADERSTYLE", "mleaderstyle " + name, "dict ACAD_MLEADERSTYLE") + [
            (100, "AcDbMLeaderStyle"), (179, 2), (170, 2), (171, 1), (172, 0), (90, 2), (40, "0.0"), (41, "0.0"),
            (173, 1), (91, -1056964608), (340, H("ltype ByBlock")), (92, -2), (290, "1"), (42, "2.0"),
            (291, "1"), (43, "8.0"), (3, name), (44, "4.0"), (300, ""), (342, H("style Standard")),
            (174, 1), (178, 1), (175, 1), (176, 0), (93, -1056964608), (45, "4.0"), (292, "0"),
            (297, "0"), (46, "4.0"), (94, -1056964608), (47, "1.0"), (49, "1.0"), (140, "1.0"),
            (294, "1"), (141, "0.0"), (177, 0), (142, "1.0"), (295, "0"), (296, "1" if name == "Annotative" else "0"),
            (143, "3.75"), (271, 0), (272, 9), (273, 9)])
    t.tags(owned("MLINESTYLE", "mlinestyle Standard", "dict ACAD_MLINESTYLE") + [
        (100, "AcDbMlineStyle"), (2, "Standard"), (70, 0), (3, ""), (62, 256), (51, "90.0"), (52, "90.0"),
        (71, 2), (49, "0.5"), (62, 256), (6, "BYLAYER"), (49, "-0.5"), (62, 256), (6, "BYLAYER")])
    t.tags(owned("ACDBPLACEHOLDER", "placeholder Normal", "dict ACAD_PLOTSTYLENAME"))
    for index, (name, paper, drawing) in enumerate(SCALES):
        t.tags(owned("SCALE", "scale %d" % index, "dict ACAD_SCALELIST") + [
            (100, "AcDbScale"), (70, 0), (300, name), (140, paper), (141, drawing),
            (290, "1" if index == 0 else "0")])
    t.tags(owned("TABLESTYLE", "tablestyle Standard", "dict ACAD_TABLESTYLE") + [
        (100, "AcDbTableStyle"), (3, "Standard"), (70, 0), (71, 0), (40, "1.5"), (41, "1.5"),
        (280, 0), (281, 0)])
    for index, name in enumerate(VISUAL_STYLES):
        t.tags(owned("VISUALSTYLE", "visualstyle " + name, "dict ACAD_VISUALSTYLE") + [
            (100, "AcDbVisualStyle"), (2, name), (70, index), (291, "1")])
    for name, value in VARIABLES:
        t.tags(owned("DICTIONARYVAR", "variable " + name, "dict AcDbVariableDictionary") + [
            (100, "DictionaryVariables"), (280, 0), (1, value)])
    t.tags([(0, "ENDSEC"), (0, "EOF")])
    return t.render()


def marks(text):
    """The patch positions of a header text, checked against the layout the
    writer's patches rely on."""
    seed = text.find("$HANDSEED")
    units = text.find("$INSUNITS")
    viewport = text.find("AcDbViewportTableRecord")
    assert text[seed + 9:seed + 16] == "\r\n  5\r\n" and text[seed + 16:seed + 24] == " " * 8, "seed layout"
    assert text[seed + 24:seed + 26] == "\r\n"
    assert text[units + 9:units + 22] == "\r\n 70\r\n     4", "units layout"
    for offset, code, value, width in ((97, " 12", "100.0", 17), (121, " 22", "200.0", 16),
                                       (268, " 40", "300.0", 17)):
        assert text[viewport + offset - 5:viewport + offset] == code + "\r\n", code
        assert text[viewport + offset:viewport + offset + width] == value.ljust(width), code
        assert text[viewport + offset + width:viewport + offset + width + 2] == "\r\n", code
    return seed, units, viewport


def layout_header(header, header18):
    seed, units, viewport = marks(header)
    seed18, units18, viewport18 = marks(header18)
    # Both headers share the HEADER section, so the seed and the units sit
    # at the same places; the classes of the 2004 header move the tables.
    assert (seed, units) == (seed18, units18)
    window = 500
    return """// Written by vexel/writer/frame/make_frame.py from its tables; run it
// again after changing them, never edit this file.
#pragma once

#include <cstddef>

namespace Zorvane::Vexel::Frame {

// Byte lengths of the built-in texts.
inline constexpr std::size_t kHeaderLength = %d;
inline constexpr std::size_t kHeader18Length = %d;

// "$HANDSEED" and "$INSUNITS" are looked for in these windows of both
// headers (they stand at %d and %d).
inline constexpr std::size_t kHandSeedFirst = %d, kHandSeedLast = %d;
inline constexpr std::size_t kInsUnitsFirst = %d, kInsUnitsLast = %d;

// The active viewport record, exactly here in "DXF/Header" and "DXF/Header18".
inline constexpr std::size_t kViewportAt = %d;
inline constexpr std::size_t kViewport18At = %d;

} // namespace Zorvane::Vexel::Frame
""" % (len(header), len(header18), seed, units, seed - window, seed + window, units - window, units + window,
       viewport, viewport18)


def cpp_bytes(data):
    out, line = [], '"'
    for b in data:
        c = chr(b)
        if c == "\r":
            piece = "\\r"
        elif c == "\n":
            piece = "\\n"
        elif c in '"\\?':
            piece = "\\" + c
        elif 32 <= b < 127:
            piece = c
        else:
            piece = "\\%03o" % b
        line += piece
        if c == "\n":
            out.append(line + '"')
            line = '"'
    if line != '"':
        out.append(line + '"')
    return "\n".join(out) if out else '""'


def embed(target, paths):
    parts = ["// Made by make_frame.py --embed from the committed texts.", "#include <cstddef>", "",
             "namespace Zorvane::Vexel::Frame {", ""]
    for path in paths:
        with open(path, "rb") as f:
            data = f.read()
        name = os.path.splitext(os.path.basename(path))[0]
        parts.append("extern const char k%sText[];" % name)
        parts.append("extern const std::size_t k%sSize;" % name)
        parts.append("const char k%sText[] =\n%s;" % (name, cpp_bytes(data)))
        parts.append("const std::size_t k%sSize = %d;" % (name, len(data)))
        parts.append("")
    parts.append("} // namespace Zorvane::Vexel::Frame")
    with open(target, "w", newline="\n") as f:
        f.write("\n".join(parts) + "\n")


def main(argv):
    if len(argv) >= 3 and argv[1] == "--embed":
        embed(argv[2], argv[3:])
        return 0
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    outdir = argv[1]
    header = header_text("AC1015")
    header18 = header_text("AC1018")
    footer = footer_text()
    assert max(H.names.values()) <= 0x200, "built-in handles above hex 200"
    for name, text in (("Header.dxf", header), ("Header18.dxf", header18), ("Footer.dxf", footer)):
        text.encode("ascii")
        with open(os.path.join(outdir, name), "w", newline="") as f:
            f.write(text)
    with open(os.path.join(outdir, "FrameMarks.h"), "w", newline="\n") as f:
        f.write(layout_header(header, header18))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
