#!/usr/bin/python3
"""Prepares the content benchmarks' inputs and times the oracle.

Writes the decoded page content of BENCH_DIR/cad_big.pdf to
BENCH_DIR/cad_big.content (the benchmarks read it, as the filter chain is
not there to decode it) and prints how fast pikepdf.parse_content_stream
tokenizes the same bytes.

Also writes every page of BENCH_DIR/pages_1000.pdf, each page's Contents
joined with one space as the document layer joins them, into
BENCH_DIR/pages_1000.content, one page after the other, with
BENCH_DIR/pages_1000.index giving one line "offset length" per page.

Usage: bench_content.py BENCH_DIR
"""

import os
import sys
import time

import pikepdf


def page_content(page):
    contents = page.obj.get('/Contents')
    if contents is None:
        return b''
    if isinstance(contents, pikepdf.Array):
        return b' '.join(stream.read_bytes() for stream in contents)
    return contents.read_bytes()


def write_pages(bench):
    path = os.path.join(bench, 'pages_1000.pdf')
    if not os.path.exists(path):
        return
    offset = 0
    with pikepdf.open(path, inherit_page_attributes=False) as pdf, \
            open(os.path.join(bench, 'pages_1000.content'), 'wb') as content, \
            open(os.path.join(bench, 'pages_1000.index'), 'w') as index:
        for page in pdf.pages:
            data = page_content(page)
            content.write(data)
            index.write('%d %d\n' % (offset, len(data)))
            offset += len(data)
    print('pages_1000.pdf: %d content bytes' % offset)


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
    write_pages(bench)


if __name__ == '__main__':
    main()
