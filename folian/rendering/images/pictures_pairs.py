#!/usr/bin/python3
# Ours against the peer for bench_images' rows, in interleaved pairs: run by
# hand from the worktree root, after the benchmark made its inputs.
#
#   /usr/bin/python3 folian/rendering/images/pictures_pairs.py build/bench \
#       [--pairs 7] [--bench build/bin/bench_images] [photo/90/150 ...]
#
# A pair is one process of bench_images for the row alone (its process CPU
# over the timed decode and draw, as the benchmark reports it) and the peer
# beside it: mutool draw -F pnm less -F bbox of the same page, turn and
# resolution, each a child's user + system CPU by wait4. Which of the two
# runs first alternates from pair to pair, so that neither always follows
# the other onto a warm or a loaded core. What is measured is what the
# benchmark and the quiet script measure; only the pairing and the median
# are new: a row of 0.25 s moves by 0.05 s from run to run, so one run of
# each says little. Prints each pair's times and ratio, then the median
# ratio and the ratio of the medians.
import argparse
import json
import os
import statistics
import subprocess
import sys

PAGES = {"photo": ("images.pdf", "1"), "fax": ("images.pdf", "3"), "scan": ("scan.pdf", "1")}
DEFAULT_ROWS = ["photo/90/150", "photo/45/150", "fax/45/150"]


def child_cpu(args, env=None):
    p = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    out = p.stdout.read()
    _, status, usage = os.wait4(p.pid, 0)
    if status != 0:
        sys.exit(f"failed: {' '.join(args)}")
    return usage.ru_utime + usage.ru_stime, out


def peer(folder, row):
    name, turn, dpi = row.split("/")
    file, page = PAGES[name]
    path = os.path.join(folder, file)
    common = ["-q", "-o", "/dev/null", "-r", dpi, "-R", turn, path, page]
    pnm, _ = child_cpu(["mutool", "draw", "-F", "pnm"] + common)
    bbox, _ = child_cpu(["mutool", "draw", "-F", "bbox"] + common)
    return pnm - bbox


def ours(bench, folder, row):
    name, turn, dpi = row.split("/")
    pattern = f"^{name}/{turn}deg/{dpi}dpi/"
    _, out = child_cpu([bench, folder, f"--benchmark_filter={pattern}", "--benchmark_format=json"])
    runs = json.loads(out)["benchmarks"]
    if len(runs) != 1:
        sys.exit(f"{row}: {len(runs)} benchmarks ran, not 1")
    run = runs[0]
    # cpu_time is in the benchmark's unit, milliseconds.
    if run.get("time_unit") != "ms":
        sys.exit(f"{row}: unexpected unit {run.get('time_unit')}")
    return run["cpu_time"] / 1000, run.get("label", "")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("rows", nargs="*", default=DEFAULT_ROWS)
    parser.add_argument("--pairs", type=int, default=7)
    parser.add_argument("--bench", default="build/bin/bench_images")
    a = parser.parse_intermixed_args()
    print(f"load {os.getloadavg()[0]:.2f}", flush=True)
    for row in a.rows:
        mine, theirs, ratios, labels = [], [], [], set()
        for i in range(a.pairs):
            if i % 2 == 0:
                o, label = ours(a.bench, a.folder, row)
                p = peer(a.folder, row)
            else:
                p = peer(a.folder, row)
                o, label = ours(a.bench, a.folder, row)
            mine.append(o)
            theirs.append(p)
            ratios.append(o / p if p > 0 else float("inf"))
            labels.add(label)
            print(f"{row} pair {i + 1}: ours {o:.3f} s, peer {p:.3f} s, {ratios[-1]:.2f}", flush=True)
        # Every run of a row must draw the same pixels.
        if len(labels) != 1:
            sys.exit(f"{row}: the runs' labels differ: {sorted(labels)}")
        print(f"{row}: median ratio {statistics.median(ratios):.2f}, medians {statistics.median(mine):.3f} / "
              f"{statistics.median(theirs):.3f} = {statistics.median(mine) / statistics.median(theirs):.2f}, "
              f"load {os.getloadavg()[0]:.2f}", flush=True)


if __name__ == "__main__":
    main()
