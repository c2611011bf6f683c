#!/usr/bin/python3
"""Writes the input of bench_interactive: COUNT indirect renditions, each with
a clip, a file specification, play and screen parameters, criteria and
players, 17 direct dictionaries apiece.

Usage: make_media_bench.py OUT.pdf COUNT
"""

import sys

RENDITION = (b'<< /Type /Rendition /S /MR /N (rendition %d) '
             b'/C << /Type /MediaClip /S /MCD /N (clip %d) /D << /Type /Filespec /F (clip%d.mp4) /UF (clip%d.mp4) '
             b'/Desc (a clip) >> /CT (video/mp4) /P << /Type /MediaPermissions /TF (TEMPACCESS) >> '
             b'/Alt [(en) (A clip) (de) (Ein Clip)] /PL << /Type /MediaPlayers /MU [<< /Type /MediaPlayerInfo '
             b'/PID << /Type /SoftwareIdentifier /U (vnd.adobe.swname:ADBE_Acrobat) /LI true >> >>] >> '
             b'/MH << /BU (http://example.com/) >> /BE << >> >> '
             b'/P << /Type /MediaPlayParams /MH << /V 100 /C true /F 3 /D << /Type /MediaDuration /S /F >> /RC 1 >> '
             b'/BE << /A true >> >> '
             b'/SP << /Type /MediaScreenParams /MH << /W 3 /B [1 1 1] /O 1 /M 0 /F << /Type /FWParams /D [320 240] '
             b'/RT 0 /P 4 /T true /UC true /R 0 /TT [(en) (Window)] >> >> /BE << /O 0.5 >> >> '
             b'/MH << /C << /Type /MediaCriteria /A true /D << /Type /MinBitDepth /V 8 >> /Z << /Type /MinScreenSize '
             b'/V [640 480] >> /V [<< /U (vnd.adobe.swname:ADBE_Acrobat) >>] /P [/1.5 /1.7] /L [(en-US)] >> >> '
             b'/BE << /C << /S false /R 65536 >> >> >>')


def main():
    out, count = sys.argv[1], int(sys.argv[2])
    first = 3
    body = bytearray(b'%PDF-1.7\n%\xe2\xe3\xcf\xd3\n')
    offsets = [len(body)]
    body += b'1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n'
    offsets.append(len(body))
    body += b'2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n'
    for i in range(count):
        offsets.append(len(body))
        body += b'%d 0 obj\n' % (first + i) + RENDITION % (i, i, i, i) + b'\nendobj\n'
    xref = len(body)
    body += b'xref\n0 %d\n0000000000 65535 f \n' % (len(offsets) + 1)
    for offset in offsets:
        body += b'%010d 00000 n \n' % offset
    body += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(offsets) + 1, xref)
    with open(out, 'wb') as f:
        f.write(body)


if __name__ == '__main__':
    main()
