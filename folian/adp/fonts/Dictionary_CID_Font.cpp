/*
 * Reads a CID font dictionary into typed fields and sorted range tables, and writes it back. "W"
 * and "W2" go through one reader that flattens both layouts of the file into records of first CID,
 * last CID and metrics; one writer gathers runs of single CIDs into inner arrays again. A wrong
 * type inside the tables raises, while a table cut short at its end keeps the records that were
 * complete. "DW" and "DW2" are written only when they differ from their defaults.
 */
#include "folian/adp/fonts/Dictionary_CID_Font.h"

#include <array>

#include "folian/adp/core/AcceptHelpers.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

namespace {

constexpr const char* kConstructor = "Zorvane::Folian::ADP::Dictionary_CID_Font::Dictionary_CID_Font";

// The elements of "W" or "W2"; a reference that leads nowhere counts as
// absent.
const COS::Array* Elements(Document* document, const COS::ObjectPtr& value, COS::ObjectPtr& holder)
{
    // The returned pointer points into the object that `holder` owns, so the caller has to keep
    // `holder` alive for as long as it uses the elements.
    if (!value)
        return nullptr;
    holder = value->IsReference() ? ResolveObject(document, value, false) : value;
    if (!holder || !holder->IsArray())
        return nullptr;
    return &holder->Elements;
}

// The last argument makes the read strict: a name in place of a number raises and is not taken as
// 0.
double StrictNumber(Document* document, const COS::ObjectPtr& value)
{
    double number = 0;
    GetDouble(document, value, number, true);
    return number;
}

// The last CID of a range: the integer part, whatever the sign; a
// non-number raises from the low-level layer.
std::uint32_t LastCID(const COS::ObjectPtr& value)
{
    // The cast keeps the low 32 bits, so 4.9 gives 4 and -1 gives 4294967295.
    return static_cast<std::uint32_t>(value->ToInt());
}

// The sort must be stable: records with equal first CIDs stay in file order, and CIDRangeIndex
// lets the earlier one win.
template <class Item>
void SortByFirst(std::vector<Item>& items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.first < b.first; });
}

// W and W2 share one layout: a first CID followed either by an array with
// `N` numbers for each CID from it on, or by a last CID and `N` numbers for
// the whole range. `make` builds a record from first, last and the numbers.
template <std::size_t N, class Item, class Make>
void ReadGrouped(Document* document, const COS::ObjectPtr& value, std::vector<Item>& items, Make make)
{
    COS::ObjectPtr holder;
    const COS::Array* elements = Elements(document, value, holder);
    if (!elements)
        return;
    // Does not check the length itself; both callers below first make sure that N elements follow
    // from `at` on.
    auto numbers = [&](const COS::Array& array, std::size_t at) {
        std::array<double, N> values{};
        for (std::size_t k = 0; k < N; ++k)
            values[k] = StrictNumber(document, array.At(at + k));
        return values;
    };
    const std::size_t count = elements->Size();
    std::size_t i = 0;
    while (i < count) {
        Item item;
        // Strict and unsigned: a name or a negative first CID raises here, unlike the last CID
        // below.
        GetIntegerT(document, elements->At(i), item.first, true);
        // A lone CID at the end has nothing to apply to. Leaving by break, not return, still
        // reaches the sort.
        if (i + 1 >= count)
            break;
        const COS::ObjectPtr next = ResolveObject(document, elements->At(i + 1), true);
        if (next && next->IsArray()) {
            std::uint32_t cid = item.first;
            const COS::Array& inner = next->Elements;
            // Only full groups of N count: with N = 3, an inner array of four numbers gives one
            // record and its fourth number is dropped. An empty array gives none.
            for (std::size_t k = 0; k + N <= inner.Size(); k += N) {
                items.push_back(make(cid, cid, numbers(inner, k)));
                ++cid;
            }
            i += 2;
            continue;
        }
        // A null has no ToInt to call, so the error is raised here under that function's name, as
        // for any other value that is no number.
        if (!next)
            Raise(ERR_WRONG_FORMAT, "Zorvane::Folian::COS::Object::ToInt", 182);
        item.last = LastCID(next);
        // The last number of the range stands at i + 1 + N. For "[7 9]" with N = 1 that is index 2
        // of 2 elements, so the range is dropped; "[7 9 100]" passes.
        if (i + 1 + N >= count)
            break;
        items.push_back(make(item.first, item.last, numbers(*elements, i + 2)));
        i += 2 + N;
    }
    SortByFirst(items);
}

void ReadW(Document* document, const COS::ObjectPtr& value, std::vector<Dictionary_CID_Font::WItem>& items)
{
    ReadGrouped<1>(document, value, items, [](std::uint32_t first, std::uint32_t last, const std::array<double, 1>& v) {
        return Dictionary_CID_Font::WItem{first, last, v[0]};
    });
}

// The three numbers are taken in file order as w1y, vx and vy; the `triple` lambda in
// SaveSerialize must write them in the same order.
void ReadW2(Document* document, const COS::ObjectPtr& value, std::vector<Dictionary_CID_Font::W2Item>& items)
{
    ReadGrouped<3>(document, value, items, [](std::uint32_t first, std::uint32_t last, const std::array<double, 3>& v) {
        return Dictionary_CID_Font::W2Item{first, last, v[0], v[1], v[2]};
    });
}

// Single-CID records with consecutive CIDs share one leading CID and one
// inner array; ranges are written out in full.
template <class Item, class Range, class Values>
COS::ObjectPtr WriteGrouped(const std::vector<Item>& items, Range writeRange, Values writeValues)
{
    auto result = std::make_shared<COS::Object>(COS::ObjectKind::Array);
    std::size_t i = 0;
    while (i < items.size()) {
        const Item& item = items[i];
        // The form follows the record, not the file: a range read as "10 10 700" covers one CID
        // and is written as "10 [700]".
        if (item.first != item.last) {
            result->Elements.PushBack(MakeInteger(item.first));
            result->Elements.PushBack(MakeInteger(item.last));
            writeRange(*result, item);
            ++i;
            continue;
        }
        result->Elements.PushBack(MakeInteger(item.first));
        auto inner = std::make_shared<COS::Object>(COS::ObjectKind::Array);
        writeValues(*inner, item);
        std::size_t j = i + 1;
        // Widths for CIDs 5 and 6 join as "5 [100 200]", while 5 and 9, or 7 and 7 again, start
        // new groups. The sum is taken in 64 bits so that 4294967295 plus one does not wrap to 0.
        while (j < items.size() && items[j].first == items[j].last &&
               static_cast<std::uint64_t>(items[j].first) == static_cast<std::uint64_t>(items[j - 1].first) + 1) {
            writeValues(*inner, items[j]);
            ++j;
        }
        result->Elements.PushBack(inner);
        i = j;
    }
    return result;
}

} // namespace

Dictionary_CID_Font::Dictionary_CID_Font(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    CheckDictionaryType(document, object, "Font", true, false);
    const COS::Dictionary& entries = object->Entries;

    const COS::ObjectPtr subtypeValue = entries.Get("Subtype");
    // Checked apart from the strict read below, so that a missing "Subtype" is reported under this
    // constructor.
    if (!subtypeValue)
        Raise(ERR_PDF_SYNTAX, kConstructor, 140);
    std::string name;
    GetName(document, subtypeValue, name, true);
    if (name == "CIDFontType0")
        subtype = Subtype::CIDFontType0;
    else if (name == "CIDFontType2")
        subtype = Subtype::CIDFontType2;
    else
        Raise(ERR_PDF_SYNTAX, kConstructor, 149);

    // Without BaseFont the font is named by its descriptor or its parent.
    if (const COS::ObjectPtr baseFont = entries.Get("BaseFont"))
        GetName(document, baseFont, BaseFont, true);

    CIDSystemInfo = SwapablePtr<Dictionary_CID_SystemInfo>(document, entries.Get("CIDSystemInfo"));
    FontDescriptor = SwapablePtr<Dictionary_FontDescriptor>(document, entries.Get("FontDescriptor"));
    // The lenient read leaves the default of 1000 in place when the value is a name, whereas the
    // widths in "W" are read strictly.
    if (const COS::ObjectPtr dw = entries.Get("DW"))
        GetDouble(document, dw, DW, false);
    ReadW(document, entries.Get("W"), W);
    if (const COS::ObjectPtr dw2 = entries.Get("DW2")) {
        const COS::ObjectPtr value = dw2->IsReference() ? ResolveObject(document, dw2, true) : dw2;
        // Anything but an array of exactly two elements keeps 880 and -1000; within such a pair a
        // non-number raises.
        if (value && value->IsArray() && value->Elements.Size() == 2) {
            double pair[2] = {0, 0};
            GetDouble(document, value->Elements.At(0), pair[0], true);
            GetDouble(document, value->Elements.At(1), pair[1], true);
            DW2[0] = pair[0];
            DW2[1] = pair[1];
        }
    }
    ReadW2(document, entries.Get("W2"), W2);
    const COS::ObjectPtr map = entries.Get("CIDToGIDMap");
    // Both handles are offered the same value and the one whose type fits takes it: /Identity sets
    // only the name, a stream only the stream.
    CIDToGIDMap = SwapablePtr<Stream>(document, map, true);
    CIDToGIDMapName = SwapablePtr<Name>(document, map, true);
}

COS::ObjectPtr Dictionary_CID_Font::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    result->Entries.Set("Type", MakeName(std::string("Font")));
    result->Entries.Set(
        "Subtype", MakeName(std::string(subtype == Subtype::CIDFontType2 ? "CIDFontType2" : "CIDFontType0")));
    result->Entries.Set("BaseFont", MakeName(BaseFont));
    SetObject(result, "CIDSystemInfo", CIDSystemInfo);
    SetObject(result, "FontDescriptor", FontDescriptor);
    // The comparison uses WrittenValue and not the field itself, as it does for both numbers of
    // "DW2" below.
    if (WrittenValue(DW) != 1000.0)
        result->Entries.Set("DW", MakeNumber(DW));
    if (!W.empty()) {
        result->Entries.Set(
            "W", WriteGrouped(
                     W, [](COS::Object& array, const WItem& item) { array.Elements.PushBack(MakeNumber(item.width)); },
                     [](COS::Object& array, const WItem& item) { array.Elements.PushBack(MakeNumber(item.width)); }));
    }
    if (WrittenValue(DW2[0]) != 880.0 || WrittenValue(DW2[1]) != -1000.0)
        result->Entries.Set("DW2", MakeFixedArrayOfNumber(DW2, 2));
    if (!W2.empty()) {
        auto triple = [](COS::Object& array, const W2Item& item) {
            array.Elements.PushBack(MakeNumber(item.w1y));
            array.Elements.PushBack(MakeNumber(item.vx));
            array.Elements.PushBack(MakeNumber(item.vy));
        };
        result->Entries.Set("W2", WriteGrouped(W2, triple, triple));
    }
    // Both handles go to one key, the name last; a font that was read has at most one of them set.
    SetObject(result, "CIDToGIDMap", CIDToGIDMap);
    SetObject(result, "CIDToGIDMap", CIDToGIDMapName);
    return result;
}

// Looks at "Type" alone. A direct dictionary with "Subtype" /Type1 passes here and is refused by
// the constructor.
bool Dictionary_CID_Font::Accepts(Document* document, const COS::Object& object)
{
    return Detail::HasTypeName(document, object, "Font");
}

} // namespace Zorvane::Folian::ADP
