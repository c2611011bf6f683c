"""The DWG part of the drawing walk (dxf_walk.py): a few corpus files, the
CAD plots and a text page, also converted to DWG through the exports, in
both DWG modes, and each DWG read back by the independent reader and
compared with the DXF of the same page (vexel/writer/dwg/testing/
dwg_check.py).

Mode 3 is the default options: its DWG is compared with the walk's own DXF.
Mode 4 is a template with AutoCADColored on: the file is converted once
more to DXF and to DWG with it. The reader's node modules are found through
DWG_ORACLE_MODULES (the build folder's dwg-oracle, where scripts/install-deps
puts them); without them every chosen file is a fault, never a skip.
"""
import os
import pathlib
import re
import subprocess

COLUMNS = ["dwg_files", "dwg_oracle_errors"]
NOT_CHECKED = {"dwg_files": "-", "dwg_oracle_errors": "-"}
# The corpus paths converted to DWG: a few, since each DWG costs a reader
# run of its own.
CHOSEN = re.compile(r"^(cad/[^/]+|pypdf-samples/002-trivial-libre-office-writer)\.pdf$")
DWG_CHECK = pathlib.Path(__file__).resolve().parent.parent.parent / "vexel/writer/dwg/testing/dwg_check.py"
COLOURED = ('<?xml version="1.0" encoding="UTF-8"?>\n<Vexel Version="10.0">\n'
            '  <Options>\n    <AutoCADColored>true</AutoCADColored>\n  </Options>\n</Vexel>\n')


def check(convert, name, path, password, out, dxfs):
    """The two columns for one file and the faults found. convert(path,
    password, folder, extra arguments) runs the example program and
    answers (outcome, code, stderr), as the walk's own conversion does."""
    if not CHOSEN.match(name):
        return dict(NOT_CHECKED), []
    template = out / "coloured.vxlt"
    template.write_text(COLOURED)
    files, errors, problems = 0, 0, []
    for mode, extra in ((3, []), (4, ["--template", str(template)])):
        folder = out / f"dwg-{mode}"
        folder.mkdir()
        if mode == 4:
            (folder / "dxf").mkdir()
            outcome, code, err = convert(path, password, folder / "dxf", extra)
            mode_dxfs = sorted((folder / "dxf").glob("*.dxf"))
        else:
            outcome, code, err = "ok", 0, ""
            mode_dxfs = dxfs
        if outcome == "ok":
            outcome, code, err = convert(path, password, folder, extra + ["--dwg"])
        dwgs = sorted(folder.glob("*.dwg"))
        files += len(dwgs)
        if outcome != "ok":
            problems.append(f"{name}: mode {mode}: {outcome} {code} {err.strip()[-300:]}")
            errors += 1
            continue
        if [d.stem for d in dwgs] != [d.stem for d in mode_dxfs]:
            problems.append(f"{name}: mode {mode}: drawings {[d.name for d in dwgs]} beside "
                            f"{[d.name for d in mode_dxfs]}")
            errors += 1
            continue
        pairs = [str(p) for dxf, dwg in zip(mode_dxfs, dwgs) for p in (dxf, dwg)]
        done = subprocess.run(["/usr/bin/python3", str(DWG_CHECK), os.environ.get("DWG_ORACLE_MODULES", ""),
                               str(folder)] + pairs, capture_output=True, timeout=300 + 120 * len(dwgs))
        printed = done.stdout.decode("utf-8", "replace")
        faults = [line for line in printed.splitlines() if line.startswith("fault ")]
        if done.returncode != 0 or faults:
            errors += max(len(faults), 1)
            problems.append(f"{name}: mode {mode}: dwg_check.py exited {done.returncode}: "
                            f"{' | '.join(faults)[-600:]} {done.stderr.decode('utf-8', 'replace')[-300:]}")
    return {"dwg_files": files, "dwg_oracle_errors": errors}, problems
