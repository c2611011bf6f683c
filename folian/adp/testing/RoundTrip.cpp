/*
 * Small helpers for the typed-class tests: they load objects by number, bring expected PDF text
 * into the dump form of written output, and turn raised errors into comparable strings.
 */
#include "folian/adp/testing/RoundTrip.h"

#include "folian/adp/testing/AdpFixtures.h"

namespace Zorvane::Folian::ADP::Testing {

COS::ObjectPtr Target(Document& doc, std::int64_t number)
{
    COS::ObjectPtr target;
    // A failure is recorded but does not stop the test, so target may come back null.
    EXPECT_FALSE(doc.GetCOSObject(*Ref(number), target).HasErrors());
    return target;
}

std::string Canon(const std::string& text)
{
    return COS::Testing::Dump(Parse(text));
}

std::string DictionaryText(const EntryTexts& entries, bool reversed)
{
    std::string out = "<<";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Reversed, three entries are taken at indexes 2, 1, 0.
        const auto& [key, value] = entries[reversed ? entries.size() - 1 - i : i];
        out += " /" + key + " " + value;
    }
    return out + " >>";
}

std::string Code(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Quelm::Errors& errors) {
        return errors.empty() ? "empty" : errors.back().Code;
    }
    return "none";
}

} // namespace Zorvane::Folian::ADP::Testing
