#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/core/Document.h"
#include "folian/adp/testing/RoundTrip.h"
#include "quelm/Errors.h"
#include "quelm/Text.h"

// Tables of cases for the typed classes: what the text builds to, as the
// written form or as the raised list's last frame.

namespace Zorvane::Folian::ADP::Testing {

// "CODE FUNCTION[ DATA1]" of the last frame.
inline std::string LastFrame(const Quelm::Errors& errors)
{
    if (errors.empty())
        return "empty";
    const Quelm::Error& last = errors.back();
    std::string text = last.Code + " " + last.Function;
    if (!last.Data1.empty()) {
        std::string data;
        Quelm::U16ToU8(last.Data1, data);
        text += " " + data;
    }
    return text;
}

// What building T from the text gives: its written form (which must read
// back to the same) or "! " and the last frame.
template <class T>
std::string Outcome(Document* document, const std::string& text)
{
    try {
        return RoundTrip<T>(document, text);
    } catch (const Quelm::Errors& errors) {
        return "! " + LastFrame(errors);
    }
}

// An expected outcome: PDF text, or "! " and a frame.
struct Case {
    std::string in;
    std::string out;
};

template <class T>
void ExpectCases(Document* document, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const std::string expected = c.out.rfind("! ", 0) == 0 ? c.out : Canon(c.out);
        EXPECT_EQ(Outcome<T>(document, c.in), expected);
    }
}

// The frame text of an error from the class's own constructor.
inline std::string Own(const std::string& code, const std::string& cls, const std::string& data = {})
{
    return "! Folian::" + code + " Zorvane::Folian::ADP::" + cls + "::" + cls + (data.empty() ? "" : " " + data);
}

// The frame text of an error from a reader of the object model.
inline std::string From(const std::string& code, const std::string& function)
{
    return "! Folian::" + code + " Zorvane::Folian::ADP::" + function;
}

} // namespace Zorvane::Folian::ADP::Testing
