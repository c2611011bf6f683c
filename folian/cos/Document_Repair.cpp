#include "folian/cos/Document.h"

#include <algorithm>

#include "folian/ErrorCodes.h"
#include "folian/cos/CharClass.h"
#include "folian/cos/Object.h"
#include "folian/cos/Reader.h"

// The repair scan: when the cross-reference data cannot be loaded, every
// object header of the file is found by a forward scan and the last
// trailer is read.

namespace Zorvane::Folian::COS {

namespace {

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Walks back from d over optional whitespace, the generation's digits,
// whitespace and the object number's digits; returns the position of the
// number's first digit, or -1 when the bytes before "obj" are no header.
std::int64_t HeaderStart(IO::InputStream& s, std::int64_t d)
{
    int state = 0;
    for (std::int64_t x = d; x >= 0; --x) {
        const int c = s.Peek(x);
        if (IsWhitespace(c)) {
            if (state == 1)
                state = 2;
            else if (state == 3)
                return x + 1;
        } else if (IsDigit(c)) {
            if (state == 0)
                state = 1;
            else if (state == 2)
                state = 3;
        } else {
            if (state == 3)
                return x + 1;
            return -1;
        }
    }
    return -1;
}

bool HasType(const Object& object, const char* type)
{
    const ObjectPtr t = object.Entries.Get("Type");
    return t && t->IsName() && t->Text == type;
}

} // namespace

void Document::CRTLoadDamaged()
{
    Reader reader(stream_, this, minorVersion_, false);
    entries_.clear();
    index_.clear();

    IO::InputStream& s = *stream_;
    const std::int64_t size = s.GetSize();
    // Candidates inside stream data and inside other objects are examined
    // too; a later definition of a number overwrites an earlier one, so the
    // last one in file order wins.
    for (std::int64_t m = s.FindString("obj", 1, -1, 0); m >= 1; m = s.FindString("obj", m + 1, -1, 0)) {
        const std::int64_t d = m - 1;
        if (d >= size - 5)
            break;
        const int after = s.Peek(d + 4);
        if (!IsWhitespace(s.Peek(d)) || !(IsWhitespace(after) || after == '<' || after == '[' || after == '/'))
            continue;
        const std::int64_t p = HeaderStart(s, d);
        if (p < 0)
            continue;
        reader.SetStreamPos(p);
        const std::int64_t number = reader.Read()->ToInt();
        const std::int64_t generation = reader.Read()->ToInt();
        // Numbers no id can carry would only shadow real objects.
        if (number > 9999999999LL || generation > 65535)
            continue;
        CRTAddEntry(CRTEntry{CRTEntry::kInUse | CRTEntry::kNoLocation, number,
                             static_cast<std::uint16_t>(generation), 0, p},
                    true);
    }

    // The last "trailer" with whitespace on both sides.
    bool trailerFound = false;
    for (std::int64_t e = s.FindString("trailer", -1, -1, 1); e > 0; e = s.FindString("trailer", -1, e - 1, 1)) {
        if (!IsWhitespace(s.Peek(e - 1)) || e + 7 >= size || !IsWhitespace(s.Peek(e + 7)))
            continue;
        reader.SetStreamPos(e + 7);
        std::int64_t ignored = -1;
        CRTReadTrailerDic(*reader.Read(), ignored);
        trailerFound = true;
        break;
    }
    if (!rootID_.IsValid())
        RepairWithoutTrailer();
    if (!trailerFound && !rootID_.IsValid())
        Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::COS::Document::CRTLoadDamaged", 1141);
}

// Files cut off before their trailer, and files with cross-reference
// streams only, still name their catalog: the dictionary of the last
// cross-reference stream in the file serves as the trailer, else the last
// object of type Catalog is the Root.
void Document::RepairWithoutTrailer()
{
    std::vector<const CRTEntry*> found;
    found.reserve(entries_.size());
    for (const CRTEntry& e : entries_)
        found.push_back(&e);
    std::sort(found.begin(), found.end(),
              [](const CRTEntry* a, const CRTEntry* b) { return a->Location > b->Location; });

    Reader reader(stream_, this, minorVersion_, false);
    ObjID catalog;
    for (const CRTEntry* e : found) {
        ObjectPtr object;
        try {
            reader.SetStreamPos(e->Location);
            reader.Read(true);
            reader.Read(true);
            reader.Read(true);
            object = reader.Read(true);
        } catch (const Quelm::Errors&) {
            // A candidate that does not parse is no catalog; the scan goes on.
            continue;
        }
        if (object->IsStream() && HasType(*object, "XRef")) {
            if (!trailerRead_) {
                std::int64_t ignored = -1;
                // Syntax only: the ID strings are not needed here.
                CRTReadTrailerDic(*object, ignored);
            } else if (const ObjectPtr root = object->Entries.Get("Root"); root && root->IsReference()) {
                rootID_ = root->ID;
            }
            if (rootID_.IsValid())
                return;
        }
        if (!catalog.IsValid() && object->IsDictionary() && HasType(*object, "Catalog"))
            catalog = ObjID(e->Number, e->Generation);
    }
    if (catalog.IsValid())
        rootID_ = catalog;
}

} // namespace Zorvane::Folian::COS
