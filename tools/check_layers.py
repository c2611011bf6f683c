#!/usr/bin/env python3
"""Fails when a source file includes a header of a folder above its own.

The order below is the layer graph of the code base; a folder may include
itself and anything earlier in its own chain.
"""
import pathlib
import re
import sys

# Each folder with the folders it may include (besides itself).
LOWER = {
    "quelm": [],
    "folian": ["quelm"],
    "folian/cos": ["folian", "quelm"],
    "folian/filters": ["folian/cos", "folian", "quelm"],
    "folian/adp": ["folian/filters", "folian/cos", "folian", "quelm"],
    "folian/dal": ["folian/adp", "folian/filters", "folian/cos", "folian", "quelm"],
    # The census of every layer, for the corpus report.
    "folian/census": ["folian/rendering", "folian/dal", "folian/adp", "folian/filters", "folian/cos", "folian", "quelm"],
    "folian/rendering": ["folian/dal", "folian/adp", "folian/filters", "folian/cos", "folian", "quelm"],
}
FOLIAN_PUBLIC = ["folian/rendering", "folian/dal", "folian/adp", "folian", "quelm"]
# "vexel/engine" stands for the subfolders of vexel/core that build the
# engine library above the options; they use each other freely.
ENGINE_FOLDERS = ["vexel/core/" + sub for sub in
                  ("module", "fonts", "teigha", "bitmap", "unicode", "geometry", "document", "pdf", "text")]
ENGINE = ["vexel/core", "vexel/util", "vexel/ml", "vexel/templates", "vexel/options", "vexel/engine",
          "vexel/tokens", "vexel/drawing", "vexel/writer", "tarsk"]


def expand(folders):
    out = []
    for folder in folders:
        out.extend(ENGINE_FOLDERS if folder == "vexel/engine" else [folder])
    return out


for i, folder in enumerate(ENGINE):
    below = expand(list(reversed(ENGINE[:i]))) + FOLIAN_PUBLIC
    if folder == "vexel/engine":
        for sub in ENGINE_FOLDERS:
            LOWER[sub] = [other for other in ENGINE_FOLDERS if other != sub] + below
    else:
        LOWER[folder] = below
LOWER["java"] = []

# Inside one library, the families of the typed layer: the core (document,
# handles, bases, readers) stands on nothing of the others, the values only
# on the core. The rest refer to each other as PDF's objects do. Tests link
# the whole library and are not held to this.
FAMILIES = {
    "folian/adp/core": [],
    "folian/adp/values": ["folian/adp/core"],
}
for family in ("structure", "fonts", "graphics", "content", "document", "interactive", "media"):
    FAMILIES[f"folian/adp/{family}"] = None

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path: str) -> str:
    best = ""
    for folder in LOWER:
        if (path == folder or path.startswith(folder + "/")) and len(folder) > len(best):
            best = folder
    return best


def family_of(path: str) -> str:
    for family in FAMILIES:
        if path.startswith(family + "/"):
            return family
    return ""


def main() -> int:
    root = pathlib.Path(sys.argv[1])
    bad = []
    # Only the layer folders are walked: build folders inside the tree hold
    # test fixtures that come and go while this runs beside other tests.
    sources = []
    for top in sorted({folder.split("/")[0] for folder in LOWER}):
        if (root / top).is_dir():
            sources.extend(p for p in (root / top).rglob("*") if p.suffix in (".h", ".cpp"))
    for src in sorted(sources):
        rel = src.relative_to(root).as_posix()
        own = folder_of(rel)
        if not own:
            continue
        allowed = [own] + LOWER[own]
        for n, line in enumerate(src.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = folder_of(m.group(1))
            if target and target not in allowed:
                bad.append(f"{rel}:{n}: {own} includes {m.group(1)} of {target}")
            family = family_of(rel)
            if family and FAMILIES[family] is not None and not rel.endswith(("_test.cpp", "_bench.cpp")):
                other = family_of(m.group(1))
                if other and other != family and other not in FAMILIES[family]:
                    bad.append(f"{rel}:{n}: {family} includes {m.group(1)} of {other}")
    for line in bad:
        print(line)
    print(f"{len(bad)} layering violations")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
