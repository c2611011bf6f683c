#!/usr/bin/python3
"""Every corpus PDF converted to DXF through the exports, each drawing judged
by readers that are not ours.

Each file runs in a child of its own (the example program, through the
public header) under a CPU limit and a wall-clock limit, with its first
known password (passwords.tsv). Every DXF written then goes through
vexel/writer/testing/dxf_check.py: ezdxf's auditor and LibreCAD's dxf2pdf,
whose PDF must be there and not empty; both take many drawings a run, and
drawings with the same bytes (the same pages of files that differ in their
structure only) are judged once. The CAD plots (cad/NAME.pdf beside
NAME.dxf) are also judged by cad_fidelity.py: at least 99% of the source's
straight segments come back.

Fails on a crash, a hang, a code that says nothing (1, 9xxx), a failed
conversion that leaves a file, a drawing ezdxf finds errors in or LibreCAD
does not open, and on any reader that cannot run. Writes one row per file to
<report> and, when the folian corpus walk has written it, adds the columns
dxf_files, dxf_entities, dxf_audit_errors and librecad_open to
<corpus-report.tsv>, and dwg_files and dwg_oracle_errors of the few files
dwg_walk.py also converts to DWG.

Usage: dxf_walk.py <plotmere-convert> <corpus folder> <work folder> <report> [<corpus-report.tsv>]
PLOTMERE_CORPUS_DIR overrides the corpus folder; PLOTMERE_DXF_WALK_ONLY (a
regular expression) walks only the files whose corpus path matches it.
"""
import concurrent.futures
import csv
import hashlib
import os
import pathlib
import re
import shutil
import subprocess
import sys

import dwg_walk

CPU_SECONDS = 120
WALL_SECONDS = 600
CHILDREN = 3
HERE = pathlib.Path(__file__).resolve().parent
DXF_CHECK = HERE.parent.parent / "vexel/writer/testing/dxf_check.py"
CAD_FIDELITY = HERE.parent.parent / "vexel/writer/testing/cad_fidelity.py"
COLUMNS = ["dxf_files", "dxf_entities", "dxf_audit_errors", "librecad_open"] + dwg_walk.COLUMNS

sys.path.insert(0, str(HERE.parent.parent / "folian/cos/testing"))
from corpus_index import run_limited  # noqa: E402


def convert(program, path, password, out, extra=()):
    args = [program, *extra] + (["--password", password] if password is not None else []) + [str(path), str(out)]
    try:
        done = run_limited(args, (CPU_SECONDS, CPU_SECONDS + 5), timeout=WALL_SECONDS)
    except subprocess.TimeoutExpired:
        return "timeout", None, ""
    err = done.stderr.decode("utf-8", "replace")
    if done.returncode == 0:
        return "ok", 0, err
    m = re.search(r"error (\d+)", err)
    if done.returncode == 1 and m:
        return "error", int(m.group(1)), err
    return "crash", done.returncode, err[-300:]


def librecad(files, pdfs, seconds):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    subprocess.run(["timeout", str(seconds), "librecad", "dxf2pdf", "-a", "-t", str(pdfs)] + [str(f) for f in files],
                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    opened = set()
    for f in files:
        pdf = pdfs / (f.stem + ".pdf")
        if pdf.exists() and pdf.stat().st_size > 0:
            opened.add(f.name)
    return opened


def ezdxf_findings(files, pdfs):
    """dxf_check.py's findings (entities, audit errors) for each file, in
    order, from one run over all of them."""
    done = subprocess.run(["/usr/bin/python3", str(DXF_CHECK), "--no-librecad", str(pdfs)] + [str(f) for f in files],
                          capture_output=True, timeout=120 + 10 * len(files))
    printed = done.stdout.decode("utf-8", "replace")
    if done.returncode != 0:
        raise RuntimeError(f"dxf_check.py exited {done.returncode}: {printed[-300:]}"
                           f"{done.stderr.decode('utf-8', 'replace')[-300:]}")
    found = []
    for line in printed.splitlines():
        key, _, value = line.partition(" ")
        if key == "file":
            found.append({"name": value})
        elif found and key in ("entities", "audit_errors"):
            found[-1][key] = int(value)
    if len(found) != len(files) or any(f.name != g["name"] or "audit_errors" not in g for f, g in zip(files, found)):
        raise RuntimeError(f"dxf_check.py said nothing of some of {len(files)} files")
    return found


def chunks(items, count, most):
    """items cut into at least `count` runs of neighbours, each of at most
    `most`."""
    size = max(1, min(most, -(-len(items) // count)))
    return [items[i:i + size] for i in range(0, len(items), size)]


def check_drawings(drawings, judge, pool):
    """The verdict on each drawing: dxf_check.py's findings and whether
    LibreCAD printed it to a PDF that is not empty. A drawing is a path of
    the judge folder, named by its index there, so that names never clash.
    Python children and LibreCAD runs each take many drawings (ezdxf is
    imported once a child, Qt started once a run); a run that fails is
    repeated drawing by drawing, so that a fault is laid at the right
    drawing's door and none hides another. LibreCAD stops on a dialog at a
    drawing it cannot read, so its timeout is that drawing's failure.
    Returns {drawing: finding or error text}."""
    pdfs = judge / "pdf"
    pdfs.mkdir(parents=True)

    def readers(part):
        try:
            return list(zip(part, ezdxf_findings(part, pdfs)))
        except (RuntimeError, subprocess.TimeoutExpired) as e:
            if len(part) == 1:
                return [(part[0], str(e))]
            return [pair for one in part for pair in readers([one])]

    verdicts = {}
    for done in pool.map(readers, chunks(drawings, CHILDREN, 120)):
        verdicts.update(done)
    parts = chunks(drawings, CHILDREN, 25)
    opened = set()
    for printed in pool.map(lambda part: librecad(part, pdfs, 60 + 5 * len(part)), parts):
        opened |= printed
    missing = [d for d in drawings if d.name not in opened]
    for printed in pool.map(lambda d: librecad([d], pdfs, 60), missing):
        opened |= printed
    for d in drawings:
        if isinstance(verdicts[d], dict):
            verdicts[d]["opened"] = d.name in opened
    return verdicts


def fidelity(source, plot, files):
    done = subprocess.run(["/usr/bin/python3", str(CAD_FIDELITY), str(source), str(plot)] + [str(f) for f in files],
                          capture_output=True, timeout=600)
    printed = done.stdout.decode("utf-8", "replace")
    values = dict(re.findall(r"^(segments|recovered) (\d+)$", printed, re.M))
    if done.returncode != 0 or "segments" not in values:
        raise RuntimeError(f"cad_fidelity.py exited {done.returncode}: {printed[-300:]}")
    return int(values["recovered"]), int(values["segments"])


def first_look(program, corpus, out, path, password):
    """The conversion of one file and what its outcome alone says; the
    drawings (out/*.dxf) wait for the readers."""
    name = path.relative_to(corpus).as_posix()
    problems = []
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    outcome, code, err = convert(program, path, password, out)
    files = sorted(out.glob("*.dxf"))
    row = {"file": name, "outcome": outcome, "code": "-" if code is None else code, "dxf_files": len(files),
           "dxf_entities": 0, "dxf_audit_errors": 0, "librecad_open": 0, **dwg_walk.NOT_CHECKED}
    if outcome in ("timeout", "crash"):
        problems.append(f"{name}: {outcome} {code} {err}")
    elif outcome == "error":
        if code == 1 or code >= 9000:
            problems.append(f"{name}: a code that says nothing: {err.strip()}")
        if files:
            problems.append(f"{name}: code {code}, yet {len(files)} drawings left")
    elif not files:
        problems.append(f"{name}: success without a drawing")
    judged = outcome == "ok" and bool(files)
    return row, problems, files if judged else []


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def walk(program, corpus, work, files, passwords):
    """Every file converted, then every drawing judged. Drawings with the
    same bytes (the same pages in files that differ only in their
    structure: encryption, cross-references, linearization) are judged
    once: the readers see the same input, so they give the same verdict."""
    with concurrent.futures.ThreadPoolExecutor(CHILDREN) as pool:
        jobs = [pool.submit(first_look, program, corpus, work / f"{i:04d}", p,
                            passwords.get(p.relative_to(corpus).as_posix())) for i, p in enumerate(files)]
        looked = [job.result() for job in jobs]
        unique, same = {}, {}
        judge = work / "judge"
        for _, _, drawings in looked:
            for d in drawings:
                key = digest(d)
                if key not in unique:
                    unique[key] = judge / f"{len(unique):05d}.dxf"
                    unique[key].parent.mkdir(exist_ok=True)
                    os.link(d, unique[key])
                same[d] = unique[key]
        verdicts = check_drawings(list(unique.values()), judge, pool) if unique else {}

        def finish(index, look):
            row, problems, drawings = look
            if drawings:
                path = files[index]
                row, problems = judge_drawings(row, problems, path, drawings,
                                               [verdicts[same[d]] for d in drawings], program,
                                               passwords.get(path.relative_to(corpus).as_posix()),
                                               work / f"{index:04d}")
            # Only the folders of the files at fault are kept, to look at.
            if not problems:
                shutil.rmtree(work / f"{index:04d}", ignore_errors=True)
            return row, problems

        finished = list(pool.map(finish, range(len(looked)), looked))
    if not any(p for _, p in finished):
        shutil.rmtree(work / "judge", ignore_errors=True)
    return finished


def judge_drawings(row, problems, path, files, findings, program, password, out):
    name = row["file"]
    for f, finding in zip(files, findings):
        if not isinstance(finding, dict):
            problems.append(f"{name}: {f.name}: {finding}")
    if len(problems):
        return row, problems
    row["dxf_entities"] = sum(f["entities"] for f in findings)
    row["dxf_audit_errors"] = sum(f["audit_errors"] for f in findings)
    row["librecad_open"] = sum(1 for f in findings if f["opened"])
    if row["dxf_audit_errors"]:
        problems.append(f"{name}: ezdxf finds {row['dxf_audit_errors']} errors")
    if row["librecad_open"] != len(files):
        problems.append(f"{name}: LibreCAD opens {row['librecad_open']} of {len(files)} drawings")
    source = path.with_suffix(".dxf")
    if source.exists():
        try:
            recovered, segments = fidelity(source, path, files)
        except (RuntimeError, subprocess.TimeoutExpired) as e:
            problems.append(f"{name}: {e}")
            return row, problems
        row["fidelity"] = f"{recovered}/{segments}"
        if segments == 0 or recovered * 100 < segments * 99:
            problems.append(f"{name}: {recovered} of {segments} source segments come back")
    dwg, found = dwg_walk.check(lambda *a: convert(program, *a), name, path, password, out, files)
    row.update(dwg)
    problems.extend(found)
    return row, problems


def merge(walk_report, rows):
    """The four columns added to the folian walk's rows (by file)."""
    with open(walk_report, newline="", encoding="utf-8") as f:
        table = list(csv.reader(f, delimiter="\t"))
    if not table:
        return
    header = table[0]
    keep = [i for i, h in enumerate(header) if h not in COLUMNS]
    by_file = {r["file"]: r for r in rows}
    merged = [[header[i] for i in keep] + COLUMNS]
    for line in table[1:]:
        r = by_file.get(line[0]) if line else None
        merged.append([line[i] for i in keep if i < len(line)] + [str(r[c]) if r else "-" for c in COLUMNS])
    with open(walk_report, "w", newline="", encoding="utf-8") as f:
        csv.writer(f, delimiter="\t", lineterminator="\n").writerows(merged)


def main():
    if len(sys.argv) < 5:
        sys.stderr.write(__doc__)
        return 2
    program = sys.argv[1]
    corpus = pathlib.Path(os.environ.get("PLOTMERE_CORPUS_DIR") or sys.argv[2])
    work, report = pathlib.Path(sys.argv[3]), sys.argv[4]
    for tool in ("librecad", "mutool"):
        if not shutil.which(tool):
            print(f"{tool} is not installed")
            return 1
    passwords = {}
    with open(corpus / "passwords.tsv", newline="", encoding="utf-8") as f:
        for r in csv.DictReader(f, delimiter="\t"):
            passwords.setdefault(r["file"], r["password"])
    files = sorted(corpus.rglob("*.pdf"))
    if len(files) < 300:
        print(f"only {len(files)} PDF files under {corpus}: not the corpus")
        return 1
    only = os.environ.get("PLOTMERE_DXF_WALK_ONLY")
    if only:
        files = [p for p in files if re.search(only, p.relative_to(corpus).as_posix())]
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    rows, problems = [], []
    for r, p in walk(program, corpus, work, files, passwords):
        rows.append(r)
        problems.extend(p)
    with open(report, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f, delimiter="\t", lineterminator="\n")
        w.writerow(["file", "outcome", "code"] + COLUMNS + ["fidelity"])
        for r in rows:
            w.writerow([r["file"], r["outcome"], r["code"]] + [r[c] for c in COLUMNS] + [r.get("fidelity", "-")])
    if len(sys.argv) > 5 and os.path.exists(sys.argv[5]):
        merge(sys.argv[5], rows)
    converted = sum(1 for r in rows if r["outcome"] == "ok")
    drawings = sum(r["dxf_files"] for r in rows)
    print(f"{len(rows)} files, {converted} converted, {drawings} drawings checked; report {report}")
    for r in rows:
        if "fidelity" in r:
            print(f"fidelity {r['file']}: {r['fidelity']} source segments")
    for p in problems:
        print("FAULT", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
