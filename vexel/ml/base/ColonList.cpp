/*
 * Splits colon-separated text into fields and turns fields back into text. The constructor cuts
 * everything at once, then the Take calls walk forward through the fields without checking bounds,
 * so callers test Size or Left first. The writers leave 0 empty in the short form, which the
 * readers turn back into their default.
 */
#include "vexel/ml/base/ColonList.h"

#include <sstream>

#include "quelm/Format.h"
#include "quelm/Numbers.h"
#include "vexel/core/props/PropConversions.h"

namespace Zorvane::Vexel::ML {

// "a::b" gives "a", "" and "b". Empty text gives one empty field, so Size is at least 1.
ColonList::ColonList(const Quelm::WString& text)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = text.find(u':', start);
        if (colon == Quelm::WString::npos) {
            fields_.push_back(text.substr(start));
            break;
        }
        fields_.push_back(text.substr(start, colon - start));
        start = colon + 1;
    }
}

Quelm::WString ColonList::TakeRest()
{
    Quelm::WString out;
    for (std::size_t i = pos_; i < fields_.size(); ++i) {
        if (i > pos_)
            out += u':';
        out += fields_[i];
    }
    pos_ = fields_.size();
    return out;
}

double ColonList::TakeDouble(double empty)
{
    const Quelm::WString& f = Take();
    return f.empty() ? empty : Quelm::Str2Double(f);
}

std::int32_t ColonList::TakeInt(std::int32_t empty)
{
    const Quelm::WString& f = Take();
    return f.empty() ? empty : Quelm::Str2Int(f);
}

bool ColonList::TakeBool(bool empty)
{
    const Quelm::WString& f = Take();
    if (f.empty())
        return empty;
    bool value = false;
    StrToProp(f, value);
    return value;
}

Quelm::WString JoinColons(const std::vector<Quelm::WString>& fields)
{
    Quelm::WString out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i != 0)
            out += u':';
        out += fields[i];
    }
    return out;
}

Quelm::WString DoubleField(double value, bool full)
{
    if (value == 0 && !full)
        return {};
    return ToPropStr(value);
}

Quelm::WString ShortDoubleField(double value, bool full)
{
    // Negative zero equals 0 too and is left empty.
    if (value == 0 && !full)
        return {};
    std::ostringstream out;
    // Keeps the decimal point a "." in any process locale; 1234567 comes out as 1.23457e+06.
    Quelm::ImbueClassicLocale(out);
    out << value;
    return ToWString(out.str());
}

} // namespace Zorvane::Vexel::ML
