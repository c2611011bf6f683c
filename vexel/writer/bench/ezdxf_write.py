#!/usr/bin/python3
"""The peer of bench_writer: ezdxf saving N two-vertex LWPOLYLINEs and N/10
MTEXTs (the same entities bench_writer writes) to a file.

    /usr/bin/python3 vexel/writer/bench/ezdxf_write.py N [OUT.dxf]

Prints the entities, the file's bytes and the CPU seconds of building and
saving the drawing (the import of ezdxf excluded).
"""

import os
import sys
import tempfile
import time

import ezdxf


def main(argv):
    n = int(argv[1]) if len(argv) > 1 else 100000
    out = argv[2] if len(argv) > 2 else os.path.join(tempfile.mkdtemp(), "ezdxf_write.dxf")
    start = time.process_time()
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    for i in range(n):
        x = (i % 500) * 0.4
        y = (i // 500) * 0.4
        msp.add_lwpolyline([(x, y), (x + 0.3, y)], dxfattribs={"layer": "P", "const_width": 0.353})
    for i in range(n // 10):
        m = msp.add_mtext("{\\fArial|b0|i0|c0|p18;Text %d}" % i, dxfattribs={"layer": "T", "char_height": 3.1})
        m.dxf.insert = ((i % 100) * 2.0, (i // 100) * 4.0)
    doc.saveas(out)
    seconds = time.process_time() - start
    print("entities %d bytes %d cpu %.3f s" % (n + n // 10, os.path.getsize(out), seconds))
    if len(argv) <= 2:
        os.remove(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
