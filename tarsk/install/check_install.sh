#!/usr/bin/env bash
# The installed SDK as a user meets it:
#   check_install.sh <prefix> <work folder> <C compiler> <cmake> <consumers folder>
# - exactly the ten exports in libPlotmere.so.1 and the ten native
#   functions in libPlotmere.Java.so; SONAME and NODELETE; RUNPATH $ORIGIN;
# - the example program built once with pkg-config and once from a CMake
#   project of its own with find_package(Plotmere), each run on a corpus
#   PDF: its page count must be qpdf's, and it must write the drawing,
#   which ezdxf audits.
# PLOTMERE_CONSUMER_FLAGS: compile and link flags of both consumers (the
# sanitizer flags of an instrumented build, whose library needs them).
set -euo pipefail
prefix=$(cd "$1" && pwd) work=$2 cc=$3 cmake=$4 consumers=$(cd "$5" && pwd)
source_dir=$(cd "$consumers/../../.." && pwd)
corpus=${PLOTMERE_CORPUS_DIR:-$source_dir/../shared/corpus}
input=$corpus/cad/usa.pdf
fail() { echo "check_install: $*" >&2; exit 1; }
consumer_flags=${PLOTMERE_CONSUMER_FLAGS:-}
read -r -a consumer_flag_list <<<"$consumer_flags"

exports="Plotmere PlotmereClose PlotmereConvert PlotmereGetPagesNum PlotmereInitialize PlotmereOpen PlotmereRemoveSelection PlotmereSelectPage PlotmereSelectPageRange PlotmereUnInitialize"
got=$(nm -D --defined-only "$prefix/lib/libPlotmere.so.1" | awk '{print $3}' | sort | tr '\n' ' ')
[ "$got" = "$exports " ] || fail "libPlotmere.so.1 exports: $got"
natives=$(for m in initialize unInitialize convert 00024Document_open 00024Document_getPagesNum \
  00024Document_selectPage 00024Document_selectPageRange 00024Document_removeSelection \
  00024Document_convert 00024Document_close; do echo "Java_com_zorvane_tarsk_Plotmere_$m"; done | sort | tr '\n' ' ')
got=$(nm -D --defined-only "$prefix/lib/plotmere/libPlotmere.Java.so" | awk '{print $3}' | sort | tr '\n' ' ')
[ "$got" = "$natives" ] || fail "libPlotmere.Java.so exports: $got"
readelf -d "$prefix/lib/libPlotmere.so.1" | grep -q 'SONAME.*\[libPlotmere\.so\.1\]' || fail "no SONAME libPlotmere.so.1"
readelf -d "$prefix/lib/libPlotmere.so.1" | grep -q 'FLAGS_1.*NODELETE' || fail "not linked -z nodelete"
readelf -d "$prefix/lib/plotmere/libPlotmere.Java.so" | grep -q 'RUNPATH.*\[\$ORIGIN\]' || fail "Java library RUNPATH"
[ "$(readlink "$prefix/lib/libPlotmere.so.1")" = plotmere/libPlotmere.so.1.0.0 ] || fail "lib/libPlotmere.so.1 link"
for f in Options.vxlt ICCs/ISOcoated_v2_bas.ICC Fonts/ZAPFDING.TTF libPlotmere.so.1.0.0; do
  [ -e "$prefix/lib/plotmere/$f" ] || fail "missing lib/plotmere/$f"
done
[ -s "$prefix/share/java/plotmere.jar" ] || fail "missing share/java/plotmere.jar"
[ -x "$prefix/bin/plotmere-convert" ] || fail "missing bin/plotmere-convert"

expected=$(qpdf --show-npages "$input") || fail "qpdf cannot count $input"
rm -rf "$work"
mkdir -p "$work"

# Runs one consumer on the corpus file and judges what it printed.
judge() {
  local program=$1 out=$work/out-$(basename "$1")
  mkdir -p "$out"
  local status=0
  LD_LIBRARY_PATH="$prefix/lib" "$program" "$input" "$out" >"$work/stdout" 2>"$work/stderr" || status=$?
  grep -q "usa.pdf: $expected page" "$work/stdout" || fail "$program: $(cat "$work/stdout" "$work/stderr")"
  [ "$status" = 0 ] || fail "$program: $(cat "$work/stderr")"
  /usr/bin/python3 -m ezdxf audit "$out/usa.dxf" >"$work/audit" 2>&1 || fail "ezdxf audit: $(cat "$work/audit")"
}

PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --exists plotmere || fail "pkg-config does not find plotmere"
# shellcheck disable=SC2046
"$cc" -std=c11 -Wall -Werror "${consumer_flag_list[@]}" -o "$work/pkgconfig-consumer" "$source_dir/examples/plotmere-convert.c" \
  $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs plotmere)
judge "$work/pkgconfig-consumer"

"$cmake" -S "$consumers/cmake" -B "$work/cmake-consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCONSUMER_SOURCE="$source_dir/examples/plotmere-convert.c" \
  -DCMAKE_C_FLAGS="$consumer_flags" -DCMAKE_EXE_LINKER_FLAGS="$consumer_flags" >"$work/cmake.log" 2>&1 || fail "$(cat "$work/cmake.log")"
"$cmake" --build "$work/cmake-consumer" >>"$work/cmake.log" 2>&1 || fail "$(cat "$work/cmake.log")"
judge "$work/cmake-consumer/consumer"
echo "check_install: the installed SDK holds"
