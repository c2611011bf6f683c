#pragma once

#include <cstddef>

namespace Zorvane::Folian::COS::Filter {

class FilterOutput;

// The cores of the byte-oriented filters: ASCIIHex, ASCII85 and RunLength in
// both directions. Each writes into the output from its start and returns
// the number of bytes written; they know no COS objects and take no lock.
// They raise the frames of the filter functions they serve.

// Hex digits in pairs, the first giving the high half; white space (the six
// PDF white-space bytes) is skipped; ">" ends the data and completes a
// pending digit with "0"; without ">" a pending digit is dropped. Any other
// byte: "Folian::ERR_PDF_STREAM_CORRUPTED" (line 109, Data1 the byte as a
// signed 8-bit number).
std::size_t DecodeASCIIHex(const unsigned char* input, std::size_t length, FilterOutput& out);

// Two lowercase digits per byte, nothing else (no white space, no ">").
std::size_t EncodeASCIIHex(const unsigned char* input, std::size_t length, FilterOutput& out);

// Base-85 groups of five digits "!".."u", "z" for four zero bytes, "~" ends
// the data, a final group of 2 to 4 digits gives 1 to 3 bytes. White space
// is any of the six PDF white-space bytes (NUL, TAB, LF, FF, CR, SP).
// "Folian::ERR_PDF_STREAM_CORRUPTED": non-empty input shorter than 3 bytes
// (line 120), "z" inside a group (153), another byte outside "!".."u"
// (166), a final group of one digit (177), a group above 2^32 - 1 (195).
std::size_t DecodeASCII85(const unsigned char* input, std::size_t length, FilterOutput& out);

// Full groups (or "z"), a shortened last group, then "~>"; no line breaks.
std::size_t EncodeASCII85(const unsigned char* input, std::size_t length, FilterOutput& out);

// Length byte L then data: 0-127 copy L + 1 bytes, 129-255 repeat the next
// byte 257 - L times, 128 ends the data (so does the end of the input).
// "Folian::ERR_PDF_STREAM_CORRUPTED": a literal longer than the rest of the
// input (line 102), a repeat code as the last byte (120).
std::size_t DecodeRunLength(const unsigned char* input, std::size_t length, FilterOutput& out);

// Runs of 2 to 128 equal bytes as repeats, the rest as literals of up to 128
// bytes, then the end byte 128; empty input gives the single byte 128.
std::size_t EncodeRunLength(const unsigned char* input, std::size_t length, FilterOutput& out);

} // namespace Zorvane::Folian::COS::Filter
