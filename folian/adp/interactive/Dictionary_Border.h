#pragma once

#include <vector>

#include "folian/adp/core/EntryTable.h"
#include "folian/adp/interactive/AnnotationVocabulary.h"

// How an annotation's border is drawn. The style tolerates every bad value
// and keeps its default; the effect refuses a style name it does not know.

namespace Zorvane::Folian::ADP {

class Dictionary_BorderStyle : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_BorderStyle)
    static constexpr bool kUncheckedFactory = true;
    using S = BorderStyleKind;
    double width = 1.0;
    S style = S::Solid;
    std::vector<double> dashArray{3.0};
};

class Dictionary_BorderEffect : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_BorderEffect)
    static constexpr bool kUncheckedFactory = true;
    using S = BorderEffectKind;
    S style = S::None;
    double intensity = 0;
};

namespace Detail {

// A name through a name map: lenient keeps the member for a name outside
// it; strict raises from the reader for a non-name and from the class's
// frame, with the name, for a name outside the map. Written by value when
// not `Unwritten`.
template <auto M, auto Map, auto Unwritten, bool Strict = false>
constexpr Row<ClassOf<M>> Mapped(const char* key)
{
    return {key,
            [](ClassOf<M>& self, const ReadContext& context, const COS::ObjectPtr& value) {
                COS::NameString name;
                if (!GetName(context.document, value, name, Strict))
                    return false;
                if (const auto* pair = Map().Find(name)) {
                    self.*M = pair->second;
                    return true;
                }
                if (Strict)
                    Raise(ERR_PDF_SYNTAX, context.function, 40, ToWString(TextOf(name)));
                return false;
            },
            [](const ClassOf<M>& self, COS::Object& out, const char* key) {
                if (self.*M != Unwritten)
                    out.Entries.Set(key, MakeName(Map().Map(self.*M).first));
            }};
}

} // namespace Detail

} // namespace Zorvane::Folian::ADP
