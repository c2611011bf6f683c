#!/usr/bin/python3
"""The pikepdf peer of bench_interactive: every key of every object, nested
ones included, read.

Usage: read_every_key.py FILE
"""

import sys

import pikepdf


def visit(obj, depth=0):
    if depth > 64:
        return 0
    count = 0
    if isinstance(obj, pikepdf.Dictionary):
        for key in obj.keys():
            count += 1 + visit(obj[key], depth + 1)
    elif isinstance(obj, pikepdf.Array):
        for item in obj:
            count += 1 + visit(item, depth + 1)
    return count


def main():
    pdf = pikepdf.open(sys.argv[1])
    print(sum(visit(obj) for obj in pdf.objects))


if __name__ == '__main__':
    main()
