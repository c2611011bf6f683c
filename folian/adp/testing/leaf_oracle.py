#!/usr/bin/python3
"""Writes the oracle of the interactive and media leaf census.

For every file of the corpus manifest that qpdf checks as ok (an encrypted
one opened with its password), and for fixtures made here (attachments added
by qpdf --add-attachment, a signature made by openssl cms -sign with a
self-signed certificate), lines of OUT_DIR/leaves.tsv:

  file     FILE
  type     FILE  KEY  COUNT          indirect objects by "Type" (or "S") (pikepdf)
  attach   FILE  KEY  NAME  SIZE  MD5   (qpdf --json=2 --json-key=attachments,
                                         qpdf --show-attachment=KEY)
  sigfield FILE  FIELD  SUBFILTER  RANGES   (pdfsig -nocert; ranges as a-b,c-d)
  sigvalue FILE  NUMBER  M  REASON  LOCATION  NAME   (pikepdf)

FILE is relative to the corpus folder, or an absolute path for a fixture.

Usage: leaf_oracle.py CORPUS_DIR OUT_DIR
"""

import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile

import pikepdf

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'cos', 'testing'))
from corpus_index import manifest, open_pdf, passwords, run_tool  # noqa: E402

# The "Type" names the census builds, as LeafWalk.cpp lists them.
KEYS = set('''Filespec FileSpec F EmbeddedFile SlideShow Thread Bead Sig SigRef SigFieldLock SV SVCert 3DRef 3DView
3DBG 3DRenderMode 3DLightingScheme ExData Sound Measure FixedPrint Rendition MediaClip MediaPermissions MediaOffset
Timespan MediaPlayParams MediaDuration MediaScreenParams FWParams MediaCriteria MinBitDepth MinScreenSize
MediaPlayers MediaPlayerInfo SoftwareIdentifier'''.split())


def key_of(obj):
    if not isinstance(obj, (pikepdf.Dictionary, pikepdf.Stream)):
        return None
    if '/Type' in obj:
        t = obj.get('/Type')
        if isinstance(t, pikepdf.Name) and str(t)[1:] in KEYS:
            return str(t)[1:]
        return None
    s = obj.get('/S')
    if isinstance(s, pikepdf.Name):
        if str(s) in ('/MR', '/SR'):
            return 'Rendition'
        if str(s) in ('/MCD', '/MCS'):
            return 'MediaClip'
    return None


def text(value):
    if value is None:
        return ''
    if isinstance(value, pikepdf.String):
        return str(value)
    return ''


def clean(s):
    return s.replace('\t', ' ').replace('\n', ' ').replace('\r', ' ')


def walk(path, label, secrets, out):
    pdf, password = open_pdf(path, secrets)
    if pdf is None:
        return
    out.append('file\t%s' % label)
    counts = {}
    values = []
    for obj in pdf.objects:
        try:
            key = key_of(obj)
        except Exception:  # noqa: BLE001 - an object pikepdf cannot read is no leaf
            key = None
        if key is None:
            continue
        counts[key] = counts.get(key, 0) + 1
        if key == 'Sig':
            m = obj.get('/M')
            values.append((obj.objgen[0], bytes(m).decode('latin-1') if isinstance(m, pikepdf.String) else '',
                           text(obj.get('/Reason')), text(obj.get('/Location')), text(obj.get('/Name'))))
    for key in sorted(counts):
        out.append('type\t%s\t%s\t%d' % (label, key, counts[key]))
    for number, m, reason, location, name in values:
        out.append('sigvalue\t%s\t%d\t%s\t%s\t%s\t%s' % (label, number, clean(m), clean(reason), clean(location),
                                                       clean(name)))
    has_attachments = len(pdf.attachments) > 0
    pdf.close()
    extra = ['--password=' + password] if password else []
    if has_attachments:
        listing = run_tool(['qpdf', '--json=2', '--json-key=attachments'] + extra + [path])
        attachments = json.loads(listing.stdout)['attachments']
        for key, entry in sorted(attachments.items()):
            data = run_tool(['qpdf', '--show-attachment=' + key] + extra + [path]).stdout
            out.append('attach\t%s\t%s\t%s\t%d\t%s' % (label, key, entry['preferredname'], len(data),
                                                      hashlib.md5(data).hexdigest()))
    if counts.get('Sig'):
        listing = run_tool(['pdfsig', '-nocert'] + (['-opw', password] if password else []) + [path])
        if listing.returncode not in (0, 1, 2, 3, 4):
            raise RuntimeError('pdfsig failed on %s' % path)
        field = subfilter = None
        for line in listing.stdout.decode('utf-8', 'replace').splitlines():
            line = line.strip()
            if line.startswith('- Signature Field Name:'):
                field = line.split(':', 1)[1].strip()
            elif line.startswith('- Signature Type:'):
                subfilter = line.split(':', 1)[1].strip()
            elif line.startswith('- Signed Ranges:'):
                ranges = ','.join('%s-%s' % r for r in re.findall(r'\[(\d+) - (\d+)\]', line))
                out.append('sigfield\t%s\t%s\t%s\t%s' % (label, field, subfilter, ranges))


def sign_fixture(folder):
    """A one-page file with a signature field whose value holds a CMS
    signature (openssl, self-signed) over its byte range, "Cert" one string,
    "Prop_AuthTime" and a "Reference" array."""
    key, cert = os.path.join(folder, 'key.pem'), os.path.join(folder, 'cert.pem')
    subprocess.run(['openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert,
                    '-subj', '/CN=plotmere-test', '-days', '2'], check=True, capture_output=True)
    der = subprocess.run(['openssl', 'x509', '-in', cert, '-outform', 'DER'], check=True,
                         capture_output=True).stdout
    width = 8192
    objects = [
        b'<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /SigFlags 3 >> >>',
        b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
        b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R] >>',
        b'<< /Type /Annot /Subtype /Widget /FT /Sig /T (Approval) /Rect [0 0 0 0] /P 3 0 R /V 5 0 R >>',
        b'<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange [RANGE] '
        b'/Contents <' + b'0' * width + b'> /Cert <' + der.hex().encode() + b'> /M (D:20261216120000Z) '
        b'/Reason (Plotmere test) /Location (Here) /Name (plotmere-test) /Prop_AuthTime 120 '
        b'/Prop_AuthType /Password /Reference [<< /Type /SigRef /TransformMethod /DocMDP '
        b'/TransformParams << /Type /TransformParams /P 2 /V /1.2 >> >>] >>',
    ]
    body = bytearray(b'%PDF-1.7\n%\xe2\xe3\xcf\xd3\n')
    offsets = []
    for number, obj in enumerate(objects, start=1):
        offsets.append(len(body))
        body += b'%d 0 obj\n' % number + obj + b'\nendobj\n'
    xref = len(body)
    body += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objects) + 1)
    for offset in offsets:
        body += b'%010d 00000 n \n' % offset
    body += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objects) + 1, xref)
    start = body.index(b'/Contents <') + len(b'/Contents ')
    end = start + width + 2
    # The range text keeps its width, so the offsets stay where they are.
    placeholder = b'RANGE'
    text_range = b'0 %d %d %d' % (start, end, len(body) - end)
    text_range = text_range.ljust(40)
    body = body.replace(placeholder, text_range, 1)
    grow = len(text_range) - len(placeholder)
    start += grow
    end += grow
    # Offsets after the placeholder moved: write the file again in full.
    body = bytes(body)
    head = body[:body.index(b'xref\n')]
    offsets = [m.start() for m in re.finditer(rb'(?m)^\d+ 0 obj\n', head)]
    xref = len(head)
    tail = b'xref\n0 %d\n0000000000 65535 f \n' % (len(objects) + 1)
    for offset in offsets:
        tail += b'%010d 00000 n \n' % offset
    tail += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objects) + 1, xref)
    body = bytearray(head + tail)
    fixed = b'0 %d %d %d' % (start, end, len(body) - end)
    at = body.index(b'/ByteRange [') + len(b'/ByteRange [')
    body[at:at + 40] = fixed.ljust(40)
    signed = bytes(body[:start]) + bytes(body[end:])
    data = os.path.join(folder, 'signed-range.bin')
    with open(data, 'wb') as f:
        f.write(signed)
    cms = subprocess.run(['openssl', 'cms', '-sign', '-binary', '-in', data, '-signer', cert, '-inkey', key,
                          '-outform', 'DER', '-nodetach' if False else '-noattr'], check=True,
                         capture_output=True).stdout
    if len(cms) * 2 > width:
        raise RuntimeError('the signature does not fit its placeholder')
    body[start + 1:start + 1 + len(cms) * 2] = cms.hex().encode()
    path = os.path.join(folder, 'signed.pdf')
    with open(path, 'wb') as f:
        f.write(body)
    return path


def attachment_fixture(corpus, folder):
    """qpdf --add-attachment of a small file with a UTF-8 name, a MIME type
    and a description, onto a corpus file."""
    payload = os.path.join(folder, 'notes.txt')
    with open(payload, 'wb') as f:
        f.write(b'Plotmere attachment\n' * 40)
    path = os.path.join(folder, 'attached.pdf')
    subprocess.run(['qpdf', os.path.join(corpus, 'pypdf-samples', 'with-attachment.pdf'), path, '--add-attachment',
                    payload, '--key=Zeichnung', '--filename=Zeichnungsliste \u00e4\u00f6\u00fc.txt',
                    '--mimetype=text/plain', '--description=Eine Liste', '--'], check=True, capture_output=True)
    return path


def main():
    corpus, out_dir = sys.argv[1], sys.argv[2]
    corpus = os.environ.get("PLOTMERE_CORPUS_DIR") or corpus
    os.makedirs(out_dir, exist_ok=True)
    fixtures = os.path.abspath(os.path.join(out_dir, 'fixtures'))
    os.makedirs(fixtures, exist_ok=True)
    known = passwords(corpus)
    lines = []
    for row in manifest(corpus):
        walk(os.path.join(corpus, row['file']), row['file'], known.get(row['file'], []), lines)
    for path in (sign_fixture(fixtures), attachment_fixture(corpus, fixtures)):
        walk(path, path, [], lines)
    with open(os.path.join(out_dir, 'leaves.tsv'), 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
