#pragma once

#include <memory>
#include <string>
#include <vector>

#include "folian/cos/Object.h"

namespace Zorvane::Folian::COS::Testing {

// A compact, unambiguous text of an object for test expectations:
//   keyword kw:cm   number 12   bool true   null null   reference 1 0 R
//   string "a\x0a"  name /A     array [a b]  dictionary <</A 1 /B 2>>
//   stream stream<</Length 3>>"abc"
// Bytes outside 0x21..0x7E, and '"' and '\' in strings, appear as \xNN.
std::string Dump(const Object& object);
std::string Dump(const ObjectPtr& object); // "<empty>" for an empty handle
// The objects joined by single spaces.
std::string Dump(const std::vector<ObjectPtr>& objects);

} // namespace Zorvane::Folian::COS::Testing
