#pragma once

#include <cstddef>
#include <cstdint>

#include "folian/testing/FuzzEntry.h"

// The fuzz entries of the access layer as plain functions over bytes, in a
// table of their own: their libFuzzer executables (PLOTMERE_FUZZ) call one
// each, and the layer's regression replay runs every stored input of
// folian/regressions/<name>/ through them. As below, only the library's own
// errors are caught, under lowered limits. The typed document walk's entry
// is the census's (folian/census/testing), above this layer.
namespace Zorvane::Folian::DAL::Testing {

using Folian::Testing::FuzzEntry;

// Once per process: the typed object model as the library has it in use.
void InitializeDalForFuzzing();

// CMap text read as a composite font's Encoding (first byte even) or as a
// ToUnicode map (odd), then the rest of the input looked up as codes.
void FuzzCMap(const std::uint8_t* data, std::size_t size);
// The input as the embedded program of a font (the first byte picks the
// font kind and the FontFile key), the font object made through the font
// cache and every one-byte and a few two-byte codes asked for their text,
// width and glyph.
void FuzzFontProgram(const std::uint8_t* data, std::size_t size);
// The input as a calculator function's program; byte 0 gives the number of
// inputs (1-4) and outputs (1-4), a few tuples are evaluated.
void FuzzCalculator(const std::uint8_t* data, std::size_t size);

const FuzzEntry* DalFuzzEntriesBegin();
const FuzzEntry* DalFuzzEntriesEnd();

} // namespace Zorvane::Folian::DAL::Testing
