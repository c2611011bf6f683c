#include "folian/adp/testing/RoundTrip.h"

#include "folian/adp/testing/AdpFixtures.h"

namespace Zorvane::Folian::ADP::Testing {

COS::ObjectPtr Target(Document& doc, std::int64_t number)
{
    COS::ObjectPtr target;
    EXPECT_FALSE(doc.GetCOSObject(*Ref(number), target).HasErrors());
    return target;
}

} // namespace Zorvane::Folian::ADP::Testing
