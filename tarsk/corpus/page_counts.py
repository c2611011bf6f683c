#!/usr/bin/env python3
"""PlotmereGetPagesNum against qpdf --show-npages over the corpus.

Every PDF of the corpus is opened through the exports (the probe, one child
per file under a CPU limit) with each of its known passwords
(passwords.tsv), else none; qpdf counts the same file with the same
password. Where both open the file the counts must be equal. Where qpdf
opens it and we do not, the code must be the one listed below for a
reason, found independently (qpdf --show-encryption). Encrypted files with a
known password are also opened with a wrong one: 4026. A crash, a hang or
an exit other than the probe's own fails the run.

Usage: page_counts.py <probe> <corpus folder> <report>
"""
import concurrent.futures
import csv
import os
import pathlib
import re
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "folian/cos/testing"))
from corpus_index import run_limited  # noqa: E402

CPU_SECONDS = 60
CHILDREN = 3
WRONG = "not-the-password-7"
# Files qpdf opens cleanly that the library refuses by design, with the code.
KNOWN = {
    "pdfjs/bug2009627.pdf": (4019, "a PDF 2.0 header: the document opens versions 1.x only"),
    "qpdf/reuse-xref-stream.pdf": (4019, "a PDF 2.0 header: the document opens versions 1.x only"),
}


def ours(probe, path, password):
    args = [probe, str(path)] + ([password] if password is not None else [])
    done = run_limited(args, (CPU_SECONDS, CPU_SECONDS + 5))
    if done.returncode != 0:
        return ("exit", done.returncode, done.stderr.decode("utf-8", "replace")[-300:])
    code, count = done.stdout.decode().split()
    return ("ok", int(code), int(count))


def qpdf_pages(path, password):
    args = ["qpdf", "--show-npages", str(path)] + ([f"--password={password}"] if password is not None else [])
    done = subprocess.run(args, capture_output=True, timeout=120)
    # 0: clean, 3: warnings (qpdf repaired the file); both give a count.
    if done.returncode in (0, 3):
        try:
            return int(done.stdout.split()[0]), done.returncode == 3
        except (ValueError, IndexError):
            pass
    return None, False


def revision(path, password):
    args = ["qpdf", "--show-encryption", str(path)] + ([f"--password={password}"] if password is not None else [])
    done = subprocess.run(args, capture_output=True, timeout=120)
    m = re.search(rb"R = (\d+)", done.stdout)
    return int(m.group(1)) if m else 0


def judge(probe, path, password, corpus):
    name = path.relative_to(corpus).as_posix()
    rows, problems = [], []
    expected, repaired = qpdf_pages(path, password)
    kind, code, count = ours(probe, path, password)
    rows.append((name, password or "", expected if expected is not None else "-", code if kind == "ok" else "exit", count))
    if kind != "ok":
        problems.append(f"{name}: the probe ended with {code}: {count}")
        return rows, problems
    r = revision(path, password) if code != 0 or password is not None else 0
    if expected is not None and code == 0 and count != expected:
        problems.append(f"{name}: {count} pages, qpdf {expected}")
    elif expected is not None and code != 0:
        # AES-256 (revisions 5 and 6) is not supported by the security
        # handler, which reports a syntax error. A file that qpdf itself
        # had to repair may be refused with a code of the PDF library or
        # the engine instead of being repaired.
        if name in KNOWN:
            if code != KNOWN[name][0]:
                problems.append(f"{name}: code {code}, not {KNOWN[name][0]} ({KNOWN[name][1]})")
        elif r >= 5:
            if code != 4019:
                problems.append(f"{name}: AES-256 gives {code}, not 4019")
        elif not (repaired and (4001 <= code <= 4045 or 3001 <= code <= 3039 or 1001 <= code <= 1015)):
            problems.append(f"{name}: code {code}, qpdf counts {expected} (R {r}, repaired {repaired})")
    if code in (1, 5001):
        problems.append(f"{name}: unclear code {code}")
    if password is not None and expected is not None:
        kind, wrong, _ = ours(probe, path, WRONG)
        want = 4019 if r >= 5 else 4026
        if kind != "ok" or wrong != want:
            problems.append(f"{name}: a wrong password gives {wrong}, not {want}")
    return rows, problems


def main():
    probe, corpus, report = sys.argv[1], pathlib.Path(os.environ.get("PLOTMERE_CORPUS_DIR") or sys.argv[2]), sys.argv[3]
    passwords = {}
    with open(corpus / "passwords.tsv", newline="", encoding="utf-8") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            passwords.setdefault(row["file"], []).append(row["password"])
    files = sorted(corpus.rglob("*.pdf"))
    if len(files) < 300:
        print(f"only {len(files)} PDF files under {corpus}: not the corpus")
        return 1
    jobs = []
    for path in files:
        for password in passwords.get(path.relative_to(corpus).as_posix(), [None]):
            jobs.append((path, password))
    rows, problems = [], []
    with concurrent.futures.ThreadPoolExecutor(CHILDREN) as pool:
        for r, p in pool.map(lambda job: judge(probe, job[0], job[1], corpus), jobs):
            rows.extend(r)
            problems.extend(p)
    with open(report, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f, delimiter="\t")
        w.writerow(["file", "password", "qpdf_pages", "code", "pages"])
        w.writerows(rows)
    compared = sum(1 for row in rows if row[2] != "-" and row[3] == 0)
    print(f"{len(rows)} opens, {compared} page counts compared with qpdf; report {report}")
    for p in problems:
        print("MISMATCH", p)
    return 1 if problems or compared < 250 else 0


if __name__ == "__main__":
    sys.exit(main())
