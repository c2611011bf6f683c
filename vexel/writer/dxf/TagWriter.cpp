#include "vexel/writer/dxf/TagWriter.h"

#include <charconv>
#include <cmath>

#include "quelm/Format.h"
#include "quelm/Limits.h"
#include "vexel/core/ErrorCodes.h"

namespace Zorvane::Vexel {

namespace {

struct CodeLine {
    int code;
    const char* line;
};

// Every group the entity writers and the background hatch write, with its
// code line exactly as they write it: 100 and 420 carry a leading blank,
// the extrusion codes none.
constexpr CodeLine kCodeLines[] = {
    {0, "  0"},    {1, "  1"},    {2, "  2"},    {5, "  5"},    {6, "  6"},    {8, "  8"},
    {10, " 10"},   {11, " 11"},   {20, " 20"},   {21, " 21"},   {30, " 30"},   {40, " 40"},
    {43, " 43"},   {50, " 50"},   {62, " 62"},   {70, " 70"},   {71, " 71"},   {72, " 72"},
    {75, " 75"},   {76, " 76"},   {90, " 90"},   {91, " 91"},   {92, " 92"},   {93, " 93"},
    {97, " 97"},   {98, " 98"},   {100, " 100"}, {210, "210"},  {220, "220"},  {230, "230"},
    {420, " 420"},
};

} // namespace

const char* FindCodeLine(int code)
{
    for (const CodeLine& c : kCodeLines)
        if (c.code == code)
            return c.line;
    return nullptr;
}

void AppendFixed(std::string& out, double value, int decimals)
{
    if (!std::isfinite(value))
        Raise(outOfRange, "Zorvane::Vexel::AppendFixed", 52, ToWString(value));
    // Within 1e300 and 3 decimals a value takes at most 305 characters.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        Raise(outOfRange, "Zorvane::Vexel::AppendFixed", 57, ToWString(value));
    out.append(buffer, result.ptr);
}

void AppendInt(std::string& out, std::int64_t value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void TagWriter::Int(int code, std::int64_t value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    Tag(code, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

void TagWriter::Real(int code, double value, int decimals)
{
    std::string text;
    try {
        AppendFixed(text, value, decimals);
    } catch (Quelm::Errors& e) {
        e.Add(MakeErrorData(outOfRange), "Zorvane::Vexel::TagWriter::Real", 86, ToWString(code));
        Quelm::Raise(e);
    }
    Tag(code, text);
}

void PageBody::Tag(int code, std::string_view value)
{
    const char* line = FindCodeLine(code);
    if (!line)
        Raise(inconsistency, "Zorvane::Vexel::PageBody::Tag", 95, ToWString(code));
    const std::size_t lineLength = std::char_traits<char>::length(line);
    const std::uint64_t limit = Quelm::GetLimits().dxfPageBytes;
    const std::uint64_t after = std::uint64_t(text_.size()) + lineLength + value.size() + 2;
    if (after > limit)
        Raise(notEnoughResources, "Zorvane::Vexel::PageBody::Tag", 101, ToWString(limit));
    text_.append(line, lineLength).append(1, '\n').append(value).append(1, '\n');
}

} // namespace Zorvane::Vexel
