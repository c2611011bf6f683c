#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/core/Document.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/cos/Object.h"
#include "folian/cos/testing/ObjectDump.h"

// Round trips of typed objects, for the tests of the typed classes.

namespace Zorvane::Folian::ADP::Testing {

// The file object behind an indirect object.
COS::ObjectPtr Target(Document& doc, std::int64_t number);

// What a typed object writes; the written form must read to the same.
template <class T>
std::string WrittenForm(Document& doc, const COS::ObjectPtr& object)
{
    using COS::Testing::Dump;
    const COS::ObjectPtr written = T(&doc, object).SaveSerialize();
    EXPECT_EQ(Dump(T(&doc, written).SaveSerialize()), Dump(written));
    return Dump(written);
}

// The same for PDF text: written, read again and written again, the same
// text both times; gives the written text.
template <class T>
std::string RoundTrip(Document* document, const std::string& text)
{
    SCOPED_TRACE(text);
    return WrittenForm<T>(*document, Parse(text));
}

// The dump of PDF text, for comparing with what was written.
std::string Canon(const std::string& text);

// A dictionary of key/value texts, in the given order or reversed: a class
// that writes in its own order turns the reversed one into the other.
using EntryTexts = std::vector<std::pair<std::string, std::string>>;
std::string DictionaryText(const EntryTexts& entries, bool reversed);

// The code of the outermost frame f raises, "empty" for an empty list,
// "none" when it raises nothing.
std::string Code(const std::function<void()>& f);

} // namespace Zorvane::Folian::ADP::Testing
