#pragma once

#include <string>

#include "quelm/Types.h"

namespace Zorvane::Folian::COS {

// PDF text strings: UTF-16BE after the byte-order mark FE FF, otherwise
// PDFDocEncoding. Pure functions; no state, no lock.

// Decodes the bytes into text (emptied first). UTF-16 units pass through
// unchanged (surrogates included); a language marker (00 1B, four bytes,
// 00 1B) is skipped. An odd UTF-16 byte count or a marker cut short fails:
// with strict it raises "Folian::ERR_PDF_SYNTAX", otherwise it returns false
// with the text empty. A PDFDocEncoding byte without a character decodes to
// a space.
bool TextStringDecode(const std::string& bytes, Quelm::WString& text, bool strict);

// One byte per unit when every unit is non-zero and has a PDFDocEncoding
// byte (the lowest), otherwise FE FF and every unit high byte first. An
// empty text gives no bytes.
std::string TextStringEncode(const Quelm::WString& text);

// The PDFDocEncoding table: the UTF-16 unit of each byte, 0 for the codes
// the standard leaves undefined.
const Quelm::WChar* GetPDFDocEncoding();

} // namespace Zorvane::Folian::COS
