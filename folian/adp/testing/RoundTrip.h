#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "folian/adp/Document.h"
#include "folian/cos/Object.h"
#include "folian/cos/testing/ObjectDump.h"

// Round trips of typed objects for the tests of painting resources.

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

} // namespace Zorvane::Folian::ADP::Testing
