#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "folian/adp/values/Bimap.h"
#include "folian/cos/Names.h"

// The names of the annotation family: the enumerations with their name
// maps, the standard names the classes use as defaults, and the accepted
// "Type" lists. Every one is a function-local constant, built on first use.

namespace Zorvane::Folian::ADP {

// The 24 standard subtypes in their map order; Other is a "Subtype" name
// outside them, kept by name (RichMedia, Redact and the like).
enum class AnnotationSubtype : std::int32_t {
    Text, Link, FreeText, Line, Square, Circle, Polygon, PolyLine, Highlight, Underline, Squiggly, StrikeOut,
    Stamp, Caret, Ink, Popup, FileAttachment, Sound, Movie, Screen, PrinterMark, TrapNet, Watermark, ThreeD,
    Other
};

enum class LineEndingStyle : std::int32_t {
    Square, Circle, Diamond, OpenArrow, ClosedArrow, None, Butt, ROpenArrow, RClosedArrow, Slash
};
enum class ReplyType : std::int32_t { R, Group };
enum class LinkHighlight : std::int32_t { N, I, O, P };
enum class FreeTextQuadding : std::int32_t { Left, Centre, Right };
enum class CaptionPlacement : std::int32_t { Inline, Top };
enum class CaretSymbol : std::int32_t { P, None };
enum class BorderStyleKind : std::int32_t { Solid, Dashed, Beveled, Inset, Underline };
enum class BorderEffectKind : std::int32_t { None, Cloudy };

// A name's bytes from text.
COS::NameString NameOf(std::string_view text);
std::string TextOf(const COS::NameString& name);

const NameBimap<AnnotationSubtype>& AnnotationSubtypeMap();
const NameBimap<LineEndingStyle>& LineEndingMap();
const NameBimap<ReplyType>& ReplyTypeMap();
const NameBimap<LinkHighlight>& LinkHighlightMap();
const Bimap<std::int64_t, FreeTextQuadding>& FreeTextQuaddingMap();
const NameBimap<CaptionPlacement>& CaptionPlacementMap();
const NameBimap<CaretSymbol>& CaretSymbolMap();
const NameBimap<BorderStyleKind>& BorderStyleMap();
const NameBimap<BorderEffectKind>& BorderEffectMap();

// The markup subtypes: Text, FreeText to Ink, FileAttachment and Sound.
bool IsMarkupSubtype(AnnotationSubtype subtype);

// The standard names, each list in its usual order.
namespace AnnotationNames {
const std::vector<std::string>& TextIcons();
const std::vector<std::u16string>& States();
const std::vector<std::u16string>& StateModels();
const std::vector<std::string>& Intents();
const std::vector<std::string>& StampNames();
const std::vector<std::string>& AttachmentIcons();
const std::vector<std::string>& SoundIcons();
// The initial icon or stamp names, which are not written back.
inline constexpr const char* kTextIcon = "Note";
inline constexpr const char* kStampName = "Draft";
inline constexpr const char* kAttachmentIcon = "PushPin";
inline constexpr const char* kSoundIcon = "Speaker";
} // namespace AnnotationNames

// The accepted "Type" lists.
const std::vector<COS::NameString>& AnnotationTypes();
const std::vector<COS::NameString>& BorderStyleTypes();

} // namespace Zorvane::Folian::ADP
