/*
 * Turns objects into text by appending to one string that is passed down through the calls. DumpTo
 * picks the form by the object's kind and calls itself for array elements, while DumpEntries and
 * DumpTo call each other for dictionaries and streams. AppendBytes does the escaping for both. The
 * Dump overloads only start the walk or join several results.
 */
#include "folian/cos/testing/ObjectDump.h"

#include <cstdio>

namespace Zorvane::Folian::COS::Testing {

namespace {

void AppendBytes(std::string& out, const std::string& bytes, bool quoted)
{
    for (char ch : bytes) {
        // Where char is signed, a byte such as 0xE9 would be negative, and %02x would print it as
        // ffffffe9.
        const auto c = static_cast<unsigned char>(ch);
        // The space, 0x20, is escaped as well, so a space in the output is a separator: a name
        // holding "A B" comes out as /A\x20B.
        if (c < 0x21 || c > 0x7E || (quoted && (c == '"' || c == '\\'))) {
            // An escape takes four characters and the terminator, so eight bytes are enough.
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
            out += buffer;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
}

// Declared ahead because DumpEntries and DumpTo call each other.
void DumpTo(std::string& out, const Object& o);

void DumpEntries(std::string& out, const Dictionary& entries)
{
    out += "<<";
    bool first = true;
    for (const Dictionary::Entry& e : entries) {
        if (!first)
            out.push_back(' ');
        first = false;
        out.push_back('/');
        AppendBytes(out, e.Key, false);
        out.push_back(' ');
        // An empty handle is written differently from an object of kind Null, which prints as
        // null, so a test can tell the two apart.
        if (e.Value)
            DumpTo(out, *e.Value);
        else
            out += "<empty>";
    }
    out += ">>";
}

void DumpTo(std::string& out, const Object& o)
{
    switch (o.Kind) {
    case ObjectKind::Keyword:
        out += "kw:";
        AppendBytes(out, o.Text, false);
        break;
    case ObjectKind::Reference:
        // Only the two numbers are printed and the target is not followed, so objects that refer
        // to each other in a circle do not make the dump endless.
        out += std::to_string(o.ID.Number) + " " + std::to_string(o.ID.Generation) + " R";
        break;
    case ObjectKind::Boolean:
    case ObjectKind::Number:
        AppendBytes(out, o.Text, false);
        break;
    case ObjectKind::String:
        out.push_back('"');
        AppendBytes(out, o.Text, true);
        out.push_back('"');
        break;
    case ObjectKind::Name:
        out.push_back('/');
        AppendBytes(out, o.Text, false);
        break;
    case ObjectKind::Array: {
        out.push_back('[');
        bool first = true;
        for (const ObjectPtr& e : o.Elements) {
            if (!first)
                out.push_back(' ');
            first = false;
            if (e)
                DumpTo(out, *e);
            else
                out += "<empty>";
        }
        out.push_back(']');
        break;
    }
    case ObjectKind::Dictionary:
        DumpEntries(out, o.Entries);
        break;
    case ObjectKind::Stream:
        out += "stream";
        DumpEntries(out, o.Entries);
        out.push_back('"');
        AppendBytes(out, o.Text, true);
        out.push_back('"');
        break;
    case ObjectKind::Null:
        out += "null";
        break;
    default:
        // A kind without a case of its own shows its number, so the text still differs from that
        // of the kinds above.
        out += "kind:" + std::to_string(static_cast<int>(o.Kind));
    }
}

} // namespace

std::string Dump(const Object& object)
{
    std::string out;
    DumpTo(out, object);
    return out;
}

std::string Dump(const ObjectPtr& object) { return object ? Dump(*object) : std::string("<empty>"); }

std::string Dump(const std::vector<ObjectPtr>& objects)
{
    std::string out;
    for (const ObjectPtr& o : objects) {
        if (!out.empty())
            out.push_back(' ');
        out += Dump(o);
    }
    return out;
}

} // namespace Zorvane::Folian::COS::Testing
