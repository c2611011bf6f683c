#pragma once

#include <string>
#include <string_view>

#include "quelm/Types.h"

namespace Zorvane::Quelm {

// Conversions between the encodings the system meets at its edges. Each one
// empties its output first; invalid input raises "Quelm::wrongFormat" (or
// "Quelm::wrongParam" for ToASCII) and leaves the output unusable.

// ISO 8859-1 decoding: each byte becomes the unit of the same value, NUL
// included; nothing is rejected, so the replacement never takes effect.
void StrToWStr(const std::string& in, WString& out, WChar replacement = 0);
WString StrToWStr(const std::string& in, WChar replacement = 0);
WString StrToWStr(const char* in, WChar replacement = 0);

// Units up to U+00FF become that byte; others become the replacement, or
// raise when the replacement is 0.
void WStrToStr(const WString& in, std::string& out, char replacement = 0);

// Strict UTF-8 (RFC 3629); an incomplete final sequence is dropped.
void U8ToU16(std::string_view in, WString& out);
void U8SysToU16(const std::string& in, WString& out);

// Unpaired surrogates are refused; a lone high surrogate at the very end
// becomes U+FFFD so that the output always reads back.
void U16ToU8(const WString& in, std::string& out);
void U16ToU8Sys(const WString& in, std::string& out);
std::string U16ToU8Sys(const WString& in);
// Never raises: false on any unpaired surrogate, a trailing one included.
bool TryU16ToU8(const WString& in, std::string& out);

void U32ToU16(const std::u32string& in, WString& out);

// Windows-1252, the system code page; never fails. The five bytes the code
// page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 control
// of the same value, as Windows decodes them, so every 8-bit text reads.
void Cp1252ToU16(std::string_view in, WString& out);
// The reverse through the same table: a unit the code page has no byte for
// becomes the replacement; never fails.
void U16ToCp1252(const WString& in, std::string& out, char replacement);

// Refuses any byte with the high bit set.
std::string ToASCII(const std::string& in);

// Whether the text ends with the tail, the text's ASCII capitals taken as
// small letters (the tail is written in small letters); other units compare
// as they are, whatever the process locale.
bool EndsWithNoCaseAscii(const WString& text, std::u16string_view lowerTail);

inline WString U16ToWStr(const std::u16string& in) { return in; }
void CopyWide(const WString& in, WString& out);

} // namespace Zorvane::Quelm
