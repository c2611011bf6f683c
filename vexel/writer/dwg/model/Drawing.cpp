/*
 * Finds groups in a record, and tables or header variables in a drawing, by a linear search whose
 * first match wins. Numbers are parsed from the stored text anew at each call.
 */
#include "vexel/writer/dwg/model/Drawing.h"

#include <charconv>

namespace Zorvane::Vexel::Dwg {

const Group* Record::Find(int code, std::size_t nth) const
{
    // The code is tested first, so nth counts down on matches alone: nth = 1 gives the second
    // group of that code.
    for (const Group& g : groups)
        if (g.code == code && nth-- == 0)
            return &g;
    return nullptr;
}

std::string Record::Text(int code, const std::string& otherwise) const
{
    const Group* g = Find(code);
    return g ? g->value : otherwise;
}

namespace {

// The group's number after any leading blanks, or otherwise.
template <typename T>
T Number(const Group* g, T otherwise)
{
    if (!g)
        return otherwise;
    const char* begin = g->value.data();
    const char* end = begin + g->value.size();
    while (begin < end && *begin == ' ')
        ++begin;
    T value = otherwise;
    // On failure from_chars leaves value as it was, so text that is no number also gives
    // otherwise; characters after the number are ignored.
    std::from_chars(begin, end, value);
    return value;
}

} // namespace

double Record::Real(int code, double otherwise) const { return Number(Find(code), otherwise); }

long long Record::Int(int code, long long otherwise) const { return Number(Find(code), otherwise); }

std::uint64_t Record::Handle(int code) const
{
    const Group* g = Find(code);
    if (!g)
        return 0;
    std::uint64_t value = 0;
    std::from_chars(g->value.data(), g->value.data() + g->value.size(), value, 16);
    return value;
}

const Drawing::Table* Drawing::FindTable(const std::string& name) const
{
    for (const Table& t : tables)
        if (t.name == name)
            return &t;
    return nullptr;
}

const std::vector<Group>* Drawing::Variable(const std::string& name) const
{
    for (const auto& [key, groups] : header)
        if (key == name)
            return &groups;
    return nullptr;
}

} // namespace Zorvane::Vexel::Dwg
