#pragma once

#include <string>

#include "folian/cos/Object.h"

namespace Zorvane::Folian::COS::Testing {

// The canonical text of objects that the corpus tests share with their
// pikepdf oracles (see dump_page_contents.py): numbers as canonical
// decimals, names /bytes, strings "bytes", references ref:N G, dictionaries
// with sorted keys and without null values; bytes outside 0x21..0x7E, '"'
// and '\' as \xNN.
std::string Esc(const std::string& bytes);
// The canonical decimal of a number text, or "num?" and the text when it is
// no decimal number at all ("1.2.3", "--").
std::string CanonicalNumber(const std::string& text);
// A stream is its dictionary; the data are the caller's business.
std::string Canon(const Object& object);
std::string CanonEntries(const Dictionary& entries);

} // namespace Zorvane::Folian::COS::Testing
