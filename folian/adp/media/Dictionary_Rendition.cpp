/*
 * Maps renditions, durations and their play, screen and window parameters to dictionary keys. Most
 * classes need just a fixed table, but the keys of a duration or a rendition depend on its "S".
 * Those two therefore have a small table that reads "S" first, and a function that picks the
 * further rows from the value it stored. Reading and writing use the same function, so a key that
 * does not belong to the kind is neither read nor written.
 */
#include "folian/adp/media/Dictionary_Rendition.h"

namespace Zorvane::Folian::ADP {

using namespace Detail;

namespace {
// The position of a name is its value in Duration::Kind, so both lists must keep the same order:
// "T" is at index 2, which is TimeSpan.
constexpr const char* kDurationKinds[] = {"I", "F", "T"};
// Matches Rendition::Subtype by position in the same way: "MR" is 0, Media, and "SR" is 1,
// Selector. The case of the letters counts, so "mr" is refused.
constexpr const char* kRenditionKinds[] = {"MR", "SR"};
} // namespace

using Duration = Dictionary_Media_Duration;
PLOTMERE_TABLE(Dictionary_Media_Duration, "MediaDuration",
               Required(Choice<&Duration::kind, kDurationKinds>("S"), ERR_PDF_SYNTAX));

namespace {
constexpr Row<Duration> kDurationSpan[] = {Required(Handle<&Duration::T>("T"), ERR_PDF_SYNTAX)};

std::span<const Row<Duration>> DurationRows(const Duration& duration)
{
    // first(1) yields the "T" row and first(0) an empty span. With "/S /I" a "T" in the input is
    // thus ignored, while "/S /T" without a "T" fails.
    return std::span<const Row<Duration>>(kDurationSpan).first(duration.kind == Duration::TimeSpan ? 1 : 0);
}
} // namespace

Dictionary_Media_Duration::Dictionary_Media_Duration(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    // The empty braces stand for the rows common to all kinds, of which a duration has none.
    ReadParts(*this, document, object, kDictionary_Media_Duration, {}, &DurationRows);
}

COS::ObjectPtr Dictionary_Media_Duration::SaveSerialize() const
{
    return WrittenParts(*this, kDictionary_Media_Duration, {}, &DurationRows);
}

bool Dictionary_Media_Duration::Accepts(Document* document, const COS::Object& object)
{
    // Tests the type name without the rows, so a dictionary with a bad "S" is accepted here and
    // fails later in the constructor.
    return AcceptsTyped(document, object, kDictionary_Media_Duration.type);
}

using PlayPair = Dictionary_Media_PlayParameters_MH_BE;
// Without a type name none is checked or added: "<< /V 150 /RC 0 >>" is written back as it came.
PLOTMERE_TABLE(Dictionary_Media_PlayParameters_MH_BE, nullptr, Handle<&PlayPair::V>("V"), Handle<&PlayPair::C>("C"),
               Handle<&PlayPair::F>("F"), Handle<&PlayPair::D>("D"), Handle<&PlayPair::A>("A"),
               Handle<&PlayPair::RC>("RC"));
PLOTMERE_TABLE_ONLY(Dictionary_Media_PlayParameters_MH_BE)

using Play = Dictionary_Media_PlayParameters;
PLOTMERE_TABLE(Dictionary_Media_PlayParameters, "MediaPlayParams", Handle<&Play::PL>("PL"), Handle<&Play::MH>("MH"),
               Handle<&Play::BE>("BE"));
PLOTMERE_TABLE_ONLY(Dictionary_Media_PlayParameters)

using Window = Dictionary_FloatingWindowParameters;
PLOTMERE_TABLE(Dictionary_FloatingWindowParameters, "FWParams", Handle<&Window::D>("D"), Handle<&Window::RT>("RT"),
               Handle<&Window::P>("P"), Handle<&Window::O>("O"), Handle<&Window::T>("T"),
               Handle<&Window::UC>("UC"), Handle<&Window::R>("R"), Handle<&Window::TT>("TT"));
PLOTMERE_TABLE_ONLY(Dictionary_FloatingWindowParameters)

using ScreenPair = Dictionary_Media_ScreenParameters_MH_BE;
// An "F" whose "Type" is not that of a floating window is left unset, and the rest of the pair is
// still read.
PLOTMERE_TABLE(Dictionary_Media_ScreenParameters_MH_BE, nullptr, Handle<&ScreenPair::W>("W"),
               Handle<&ScreenPair::B>("B"), Handle<&ScreenPair::O>("O"), Handle<&ScreenPair::M>("M"),
               Handle<&ScreenPair::F>("F"));
PLOTMERE_TABLE_ONLY(Dictionary_Media_ScreenParameters_MH_BE)

using ScreenParams = Dictionary_Media_ScreenParameters;
PLOTMERE_TABLE(Dictionary_Media_ScreenParameters, "MediaScreenParams", Handle<&ScreenParams::MH>("MH"),
               Handle<&ScreenParams::BE>("BE"));
PLOTMERE_TABLE_ONLY(Dictionary_Media_ScreenParameters)

using RenditionPair = Dictionary_Rendition_MH_BE;
PLOTMERE_TABLE(Dictionary_Rendition_MH_BE, nullptr, Handle<&RenditionPair::C>("C"));
PLOTMERE_TABLE_ONLY(Dictionary_Rendition_MH_BE)

using Rendition = Dictionary_Rendition;
PLOTMERE_TABLE(Dictionary_Rendition, "Rendition",
               Required(Choice<&Rendition::subtype, kRenditionKinds>("S"), ERR_PDF_SYNTAX));

namespace {
constexpr Row<Rendition> kRenditionCommon[] = {Handle<&Rendition::N>("N"), Handle<&Rendition::MH>("MH"),
                                               Handle<&Rendition::BE>("BE")};
constexpr Row<Rendition> kRenditionMedia[] = {Handle<&Rendition::C>("C"), Handle<&Rendition::P>("P"),
                                              Handle<&Rendition::SP>("SP")};
// An empty array is enough for "R"; leaving the key out is an error.
constexpr Row<Rendition> kRenditionSelector[] = {Required(Handle<&Rendition::R>("R"), ERR_PDF_SYNTAX)};

std::span<const Row<Rendition>> RenditionRows(const Rendition& rendition)
{
    // Everything other than Media gets the selector's row, so a new subtype needs its own branch
    // here. Both arms are made spans because the arrays differ in length, 3 rows and 1, and would
    // otherwise decay to pointers and lose their size.
    return rendition.subtype == Rendition::Media ? std::span<const Row<Rendition>>(kRenditionMedia)
                                       : std::span<const Row<Rendition>>(kRenditionSelector);
}
} // namespace

// Read: "Type", "S", "N", "MH", "BE", the subtype's keys; written with the
// subtype's keys before "N".
Dictionary_Rendition::Dictionary_Rendition(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    // "S" has to be in the first table: RenditionRows looks at subtype, which still holds its
    // default, Media, until that row has run.
    ReadParts(*this, document, object, kDictionary_Rendition, std::span<const Row<Rendition>>(kRenditionCommon),
              &RenditionRows);
}

COS::ObjectPtr Dictionary_Rendition::SaveSerialize() const
{
    // Must be given the same common rows and function as the constructor, or a key that was read
    // would be lost on writing.
    return WrittenParts(*this, kDictionary_Rendition, std::span<const Row<Rendition>>(kRenditionCommon),
                        &RenditionRows);
}

bool Dictionary_Rendition::Accepts(Document* document, const COS::Object& object)
{
    return AcceptsTyped(document, object, kDictionary_Rendition.type);
}

} // namespace Zorvane::Folian::ADP
