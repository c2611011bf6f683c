#!/usr/bin/python3
"""Prepares the content tokenizer's benchmark input and times the oracle.

Writes the decoded page content of BENCH_DIR/cad_big.pdf to
BENCH_DIR/cad_big.content (the benchmark reads it, as the filter chain is
not there to decode it) and prints how fast pikepdf.parse_content_stream
tokenizes the same bytes.

Usage: bench_content.py BENCH_DIR
"""

import os
import sys
import time

import pikepdf


def main():
    bench = sys.argv[1]
    with pikepdf.open(os.path.join(bench, 'cad_big.pdf')) as pdf:
        page = pdf.pages[0]
        page.contents_coalesce()
        data = page.obj.Contents.read_bytes()
        with open(os.path.join(bench, 'cad_big.content'), 'wb') as f:
            f.write(data)
        start = time.perf_counter()
        instructions = pikepdf.parse_content_stream(page.obj.Contents)
        seconds = time.perf_counter() - start
    print('pikepdf.parse_content_stream on cad_big.pdf: %d bytes, %d operators, %.2f s, %.1f MB/s, %.0f operators/s'
          % (len(data), len(instructions), seconds, len(data) / seconds / 1e6, len(instructions) / seconds))


if __name__ == '__main__':
    main()
