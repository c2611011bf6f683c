#!/usr/bin/env bash
# The main command as the README gives it: check_main_command.sh <build> <work>
# scripts/convert usa.pdf out/ writes out/usa.dxf, which ezdxf audits and
# LibreCAD prints to a PDF that is not empty; a second run reports 3022 and
# leaves the file as it was.
set -euo pipefail
build=$(cd "$1" && pwd) work=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
corpus=${PLOTMERE_CORPUS_DIR:-$root/../shared/corpus}
rm -rf "$work"
mkdir -p "$work"
cd "$work"
PLOTMERE_BUILD_DIR=$build "$root/scripts/convert" "$corpus/cad/usa.pdf" out/
/usr/bin/python3 -m ezdxf audit out/usa.dxf
# LibreCAD waits on a dialog for a file it cannot read: the timeout fails.
QT_QPA_PLATFORM=offscreen timeout 60 librecad dxf2pdf -a -t printed out/usa.dxf >librecad.log 2>&1 ||
  { cat librecad.log >&2; exit 1; }
[ -s printed/usa.pdf ] || { echo "LibreCAD printed no PDF of out/usa.dxf" >&2; exit 1; }
sum=$(sha256sum out/usa.dxf)
if PLOTMERE_BUILD_DIR=$build "$root/scripts/convert" "$corpus/cad/usa.pdf" out/ 2>err.txt; then
  echo "the second run succeeded" >&2
  exit 1
fi
grep -q "error 3022" err.txt || { cat err.txt >&2; exit 1; }
[ "$(sha256sum out/usa.dxf)" = "$sum" ] || { echo "the second run changed out/usa.dxf" >&2; exit 1; }
