/*
 * Checks the lookup maps of the annotation vocabulary in both directions, with names and with
 * integers as keys, and the errors for a missing entry and for a list that repeats a key or a
 * value.
 */
#include "folian/adp/values/Bimap.h"

#include <gtest/gtest.h>

#include "folian/adp/interactive/AnnotationVocabulary.h"
#include "folian/adp/testing/RoundTrip.h"

namespace Zorvane::Folian::ADP {
namespace {

using Testing::Code;

TEST(Bimap, LooksUpBothWaysAndRefusesRepeats)
{
    EXPECT_EQ(AnnotationSubtypeMap().Map(NameOf("3D")), AnnotationSubtype::ThreeD);
    EXPECT_EQ(AnnotationSubtypeMap().Map(NameOf("Text")), AnnotationSubtype::Text);
    EXPECT_EQ(Code([] { AnnotationSubtypeMap().Map(NameOf("Widget")); }), "Folian::ERR_OBJECT_NOT_FOUND");
    // Names compare with their case, so "text" misses although "Text" is held.
    EXPECT_EQ(Code([] { AnnotationSubtypeMap().Map(NameOf("text")); }), "Folian::ERR_OBJECT_NOT_FOUND");
    // The exact size is pinned, so adding or removing a subtype means changing this count too.
    EXPECT_EQ(AnnotationSubtypeMap().Pairs().size(), 24u);
    EXPECT_EQ(TextOf(LineEndingMap().Map(LineEndingStyle::None).first), "None");
    // The cast makes a value that no pair holds, which is how the lookup by value can miss.
    EXPECT_EQ(Code([] { LineEndingMap().Map(static_cast<LineEndingStyle>(10)); }), "Folian::ERR_OBJECT_NOT_FOUND");
    EXPECT_EQ(FreeTextQuaddingMap().Map(std::int64_t(2)), FreeTextQuadding::Right);
    EXPECT_EQ(Code([] { FreeTextQuaddingMap().Map(std::int64_t(3)); }), "Folian::ERR_OBJECT_NOT_FOUND");
    EXPECT_EQ(Code([] { FreeTextQuaddingMap().Map(std::int64_t(-1)); }), "Folian::ERR_OBJECT_NOT_FOUND");
    EXPECT_EQ(TextOf(BorderStyleMap().Map(BorderStyleKind::Underline).first), "U");
    EXPECT_EQ(TextOf(BorderEffectMap().Map(BorderEffectKind::Cloudy).first), "C");
    EXPECT_EQ(TextOf(CaretSymbolMap().Map(CaretSymbol::P).first), "P");
    EXPECT_EQ(LinkHighlightMap().Map(NameOf("P")), LinkHighlight::P);
    EXPECT_EQ(ReplyTypeMap().Map(NameOf("Group")), ReplyType::Group);
    EXPECT_EQ(CaptionPlacementMap().Map(NameOf("Top")), CaptionPlacement::Top);
    // Here the key P repeats with two values; the next check repeats the value under two keys.
    // Either one alone is refused.
    EXPECT_EQ(Code([] { NameBimap<CaretSymbol>({{NameOf("P"), CaretSymbol::P}, {NameOf("P"), CaretSymbol::None}}); }),
              "Folian::ERR_WRONG_PARAM");
    EXPECT_EQ(Code([] { NameBimap<CaretSymbol>({{NameOf("P"), CaretSymbol::P}, {NameOf("None"), CaretSymbol::P}}); }),
              "Folian::ERR_WRONG_PARAM");
    EXPECT_EQ(AnnotationNames::StampNames().size(), 31u);
    EXPECT_EQ(AnnotationNames::TextIcons().size(), 17u);
    EXPECT_EQ(TextOf(AnnotationTypes().front()), "Annot");
}

} // namespace
} // namespace Zorvane::Folian::ADP
