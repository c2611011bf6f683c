/*
 * Holds the fixed words of PDF annotations: maps between the names or numbers in a file and enum
 * values, and plain lists of icon, state, intent and stamp names. InOrder numbers its names from 0
 * and casts the numbers to the enum, so the order of a list here has to match the values of its
 * enum. The tables are function-local statics, built on the first call and returned by reference,
 * so a caller may keep the reference while the program runs.
 */
#include "folian/adp/interactive/AnnotationVocabulary.h"

namespace Zorvane::Folian::ADP {

COS::NameString NameOf(std::string_view text)
{
    // Copies the characters one by one, without decoding #xx escapes; TextOf is the reverse.
    return COS::NameString(text.begin(), text.end());
}

std::string TextOf(const COS::NameString& name)
{
    return std::string(name.begin(), name.end());
}

namespace {

// A name map from names in value order.
template <class Value>
NameBimap<Value> InOrder(std::initializer_list<const char*> names)
{
    std::vector<typename NameBimap<Value>::Pair> pairs;
    std::int32_t value = 0;
    // Values count up from 0 without gaps. A name inserted in the middle of a list moves the ones
    // after it to the next value, and the compiler won't notice.
    for (const char* name : names)
        pairs.emplace_back(NameOf(name), static_cast<Value>(value++));
    return NameBimap<Value>(pairs);
}

} // namespace

const NameBimap<AnnotationSubtype>& AnnotationSubtypeMap()
{
    // Text is 0, Ink 14, Popup 15 and 3D 23. IsMarkupSubtype relies on these numbers, so both have
    // to change together.
    static const auto map = InOrder<AnnotationSubtype>(
        {"Text", "Link", "FreeText", "Line", "Square", "Circle", "Polygon", "PolyLine", "Highlight", "Underline",
         "Squiggly", "StrikeOut", "Stamp", "Caret", "Ink", "Popup", "FileAttachment", "Sound", "Movie", "Screen",
         "PrinterMark", "TrapNet", "Watermark", "3D"});
    return map;
}

const NameBimap<LineEndingStyle>& LineEndingMap()
{
    // None sits at 5 here, so a zero-initialised style maps to Square and not to None.
    static const auto map = InOrder<LineEndingStyle>({"Square", "Circle", "Diamond", "OpenArrow", "ClosedArrow",
                                                      "None", "Butt", "ROpenArrow", "RClosedArrow", "Slash"});
    return map;
}

const NameBimap<ReplyType>& ReplyTypeMap()
{
    static const auto map = InOrder<ReplyType>({"R", "Group"});
    return map;
}

const NameBimap<LinkHighlight>& LinkHighlightMap()
{
    static const auto map = InOrder<LinkHighlight>({"N", "I", "O", "P"});
    return map;
}

const Bimap<std::int64_t, FreeTextQuadding>& FreeTextQuaddingMap()
{
    // Keyed by integer because the quadding entry in a PDF is a number and not a name, so InOrder
    // doesn't fit.
    static const Bimap<std::int64_t, FreeTextQuadding> map{{0, FreeTextQuadding::Left},
                                                           {1, FreeTextQuadding::Centre},
                                                           {2, FreeTextQuadding::Right}};
    return map;
}

const NameBimap<CaptionPlacement>& CaptionPlacementMap()
{
    static const auto map = InOrder<CaptionPlacement>({"Inline", "Top"});
    return map;
}

const NameBimap<CaretSymbol>& CaretSymbolMap()
{
    // As with line endings, 0 is a real symbol here: P is 0 and None is 1.
    static const auto map = InOrder<CaretSymbol>({"P", "None"});
    return map;
}

const NameBimap<BorderStyleKind>& BorderStyleMap()
{
    static const auto map = InOrder<BorderStyleKind>({"S", "D", "B", "I", "U"});
    return map;
}

const NameBimap<BorderEffectKind>& BorderEffectMap()
{
    static const auto map = InOrder<BorderEffectKind>({"S", "C"});
    return map;
}

bool IsMarkupSubtype(AnnotationSubtype subtype)
{
    const auto value = static_cast<std::int32_t>(subtype);
    // Takes in Text (0), FreeText to Ink (2 to 14), FileAttachment (16) and Sound (17). Link (1),
    // Popup (15) and everything from Movie (18) on give false.
    return value == 0 || (value >= 2 && value <= 14) || value == 16 || value == 17;
}

namespace AnnotationNames {

const std::vector<std::string>& TextIcons()
{
    static const std::vector<std::string> names{
        "Comment", "Help", "Insert", "Key", "NewParagraph", "Note", "Paragraph", "Check", "Checkmark",
        "Circle", "Cross", "CrossHairs", "RightArrow", "RightPointer", "Star", "UpArrow", "UpLeftArrow"};
    return names;
}

const std::vector<std::u16string>& States()
{
    // One list for both state models: Marked and Unmarked belong to the model Marked, the other
    // five to Review.
    static const std::vector<std::u16string> names{u"Marked",    u"Unmarked",  u"Accepted", u"Rejected",
                                                   u"Cancelled", u"Completed", u"None"};
    return names;
}

const std::vector<std::u16string>& StateModels()
{
    static const std::vector<std::u16string> names{u"Marked", u"Review"};
    return names;
}

const std::vector<std::string>& Intents()
{
    static const std::vector<std::string> names{"FreeTextCallout",  "FreeTextTypeWriter", "LineArrow",
                                                 "LineDimension",    "PolygonCloud",       "PolygonDimension",
                                                 "PolyLineDimension"};
    return names;
}

const std::vector<std::string>& StampNames()
{
    static const std::vector<std::string> names{
        "Approved",       "AsIs",           "Confidential",         "Departmental",      "Draft",
        "Experimental",   "Expired",        "Final",                "ForComment",        "ForPublicRelease",
        "NotApproved",    "NotForPublicRelease", "Sold",            "TopSecret",         "SBApproved",
        "SBCompleted",    "SBConfidential", "SBDraft",              "SBFinal",           "SBForComment",
        "SBForPublicRelease", "SBInformationOnly", "SBNotApproved", "SBNotForPublicRelease",
        "SBPreliminaryResults", "SBVoid",   "SBRejected",           "SHAccepted",        "SHInitialHere",
        "SHSignHere",     "SHWitness"};
    return names;
}

const std::vector<std::string>& AttachmentIcons()
{
    static const std::vector<std::string> names{"Graph", "Paperclip", "PushPin", "Tag"};
    return names;
}

const std::vector<std::string>& SoundIcons()
{
    static const std::vector<std::string> names{"Speaker", "Mic"};
    return names;
}

} // namespace AnnotationNames

const std::vector<COS::NameString>& AnnotationTypes()
{
    static const std::vector<COS::NameString> names{NameOf("Annot")};
    return names;
}

const std::vector<COS::NameString>& BorderStyleTypes()
{
    static const std::vector<COS::NameString> names{NameOf("Border")};
    return names;
}

} // namespace Zorvane::Folian::ADP
