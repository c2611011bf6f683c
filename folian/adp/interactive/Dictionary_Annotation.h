#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "folian/adp/core/EntryTable.h"
#include "folian/adp/core/KeptEntries.h"
#include "folian/adp/interactive/AnnotationVocabulary.h"
#include "folian/adp/interactive/Destination.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/values/Date.h"
#include "folian/adp/values/Values.h"

// An annotation of a page (widgets excepted: they are form fields). The
// common entries are members of the class; the markup entries and the
// subtype's own ones live in one group, the variant `group`, so that an
// annotation holds only its own subtype's entries. The page drawers read a
// link's group through `AsLink`.

namespace Zorvane::Folian::ADP {

class Dictionary_Page;
class Dictionary_Action;
class Dictionary_AdditionalActions;
class Dictionary_Appearance;
class Dictionary_AppearanceCharacteristics;
class Dictionary_BorderStyle;
class Dictionary_BorderEffect;
class Dictionary_OC_Group;
class Dictionary_OC_Membership;
class Dictionary_3D_AnnotationsMarkupExternalData;
class Dictionary_3D_Reference;
class Dictionary_3D_View;
class Dictionary_3D_Activation;
class Dictionary_FileSpecification;
class Dictionary_Measure;
class Dictionary_FixedPrint;
class Dictionary_Movie;
class Dictionary_MovieActivation;
class Dictionary_Font;
class RectangleDiff;
class Stream_Sound;
class Dictionary_Annotation;

// The groups of entries, outside the class so that their defaults are
// complete where the variant needs them.
namespace AnnotationGroups {

struct Rect {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
struct Border {
    double horizontalRadius = 0, verticalRadius = 0, width = 1.0;
    std::vector<double> dash;
};

// The entries of the markup subtypes.
struct Markup {
    SwapablePtr<TextString> T;
    SwapablePtr<Dictionary_Annotation> Popup;
    double CA = 1.0;
    SwapablePtr<TextString> RC;
    SwapablePtr<TextStream> RCStream;
    SwapablePtr<Date> CreationDate;
    SwapablePtr<Dictionary_Annotation> IRT;
    Quelm::WString Subj;
    ReplyType RT = ReplyType::R;
    // Empty also when it named the annotation's own subtype.
    std::string IT;
    SwapablePtr<Dictionary_3D_AnnotationsMarkupExternalData> ExData;
};

struct Text : Markup {
    bool open = false;
    std::string icon = AnnotationNames::kTextIcon;
    Quelm::WString state;
    Quelm::WString stateModel;
};
struct Link {
    SwapablePtr<Dictionary_Action> A;
    SwapablePtr<Destination> Dest;
    SwapablePtr<Name> DestName;
    SwapablePtr<ByteString> DestString;
    LinkHighlight H = LinkHighlight::I;
    SwapablePtr<Dictionary_Action> PA;
    // x1 y1 ... x4 y4 of each quadrilateral, 8 numbers each; empty when
    // "QuadPoints" was absent or unusable, so "Rect" stands.
    std::vector<double> quadPoints;
    std::size_t QuadCount() const { return quadPoints.size() / 8; }
};
struct FreeText : Markup {
    SwapablePtr<String> DA;
    FreeTextQuadding Q = FreeTextQuadding::Left;
    SwapablePtr<TextString> DS;
    // Two or three points, x then y.
    std::vector<double> CL;
    SwapablePtr<Dictionary_BorderEffect> BE;
    SwapablePtr<RectangleDiff> RD;
    LineEndingStyle LE = LineEndingStyle::None;
};
struct Line : Markup {
    double L[4] = {0, 0, 0, 0};
    LineEndingStyle LE[2] = {LineEndingStyle::None, LineEndingStyle::None};
    std::vector<double> IC;
    double LL = 0;
    double LLE = 0;
    bool Cap = false;
    SwapablePtr<Number> LLO;
    CaptionPlacement CP = CaptionPlacement::Inline;
    SwapablePtr<Dictionary_Measure> Measure;
    std::vector<double> CO;
};
// Square and Circle: one shape, two alternatives.
template <int N>
struct ShapeOf : Markup {
    std::vector<double> IC;
    SwapablePtr<Dictionary_BorderEffect> BE;
    SwapablePtr<RectangleDiff> RD;
};
// Polygon and PolyLine.
template <int N>
struct PolyOf : Markup {
    std::vector<double> vertices;
    LineEndingStyle LE[2] = {LineEndingStyle::None, LineEndingStyle::None};
    std::vector<double> IC;
    SwapablePtr<Dictionary_BorderEffect> BE;
    SwapablePtr<Dictionary_Measure> Measure;
};
// Highlight, Underline, Squiggly and StrikeOut.
template <int N>
struct TextMarkupOf : Markup {
    std::vector<double> quadPoints;
};
struct Stamp : Markup {
    std::string name = AnnotationNames::kStampName;
    double rotate = 0;
};
struct Caret : Markup {
    SwapablePtr<RectangleDiff> RD;
    CaretSymbol Sy = CaretSymbol::None;
};
struct Ink : Markup {
    // Each path's points, x then y.
    std::vector<std::vector<double>> inkList;
};
struct Popup {
    SwapablePtr<Dictionary_Annotation> Parent;
    bool open = false;
};
struct FileAttachment : Markup {
    SwapablePtr<Dictionary_FileSpecification> FS;
    std::string icon = AnnotationNames::kAttachmentIcon;
};
struct Sound : Markup {
    SwapablePtr<Stream_Sound> sound;
    std::string icon = AnnotationNames::kSoundIcon;
};
struct Movie {
    SwapablePtr<TextString> T;
    SwapablePtr<Dictionary_Movie> movie;
    SwapablePtr<Boolean> play;
    SwapablePtr<Dictionary_MovieActivation> activation;
};
struct Screen {
    SwapablePtr<TextString> T;
    SwapablePtr<Dictionary_AppearanceCharacteristics> MK;
    SwapablePtr<Dictionary_Action> A;
    SwapablePtr<Dictionary_AdditionalActions> AA;
};
struct PrinterMark {
    SwapablePtr<Name> MN;
};
struct TrapNet {
    SwapablePtr<Date> LastModified;
    SwapablePtr<Stub> Version;
    SwapablePtr<Array<SwapablePtr<Name>>> AnnotStates;
    SwapablePtr<Array<SwapablePtr<Dictionary_Font>>> FontFauxing;
};
struct Watermark {
    SwapablePtr<Dictionary_FixedPrint> FixedPrint;
};
struct ThreeD {
    SwapablePtr<Stream> stream;
    SwapablePtr<Dictionary_3D_Reference> reference;
    SwapablePtr<Integer> viewIndex;
    SwapablePtr<TextString> viewText;
    SwapablePtr<Name> viewName;
    SwapablePtr<Dictionary_3D_View> view;
    SwapablePtr<Dictionary_3D_Activation> activation;
    SwapablePtr<Boolean> interactive;
    SwapablePtr<Rectangle> box;
};
// A subtype outside the 24: its entries beyond the common ones are
// kept as read.
struct Other {
    std::string name;
};

using Square = ShapeOf<4>;
using Circle = ShapeOf<5>;
using Polygon = PolyOf<6>;
using PolyLine = PolyOf<7>;
using Highlight = TextMarkupOf<8>;
using Underline = TextMarkupOf<9>;
using Squiggly = TextMarkupOf<10>;
using StrikeOut = TextMarkupOf<11>;
// In subtype order: the index is the subtype.
using Group = std::variant<Text, Link, FreeText, Line, Square, Circle, Polygon, PolyLine, Highlight, Underline,
                           Squiggly, StrikeOut, Stamp, Caret, Ink, Popup, FileAttachment, Sound, Movie, Screen,
                           PrinterMark, TrapNet, Watermark, ThreeD, Other>;

} // namespace AnnotationGroups

class Dictionary_Annotation : public DictionaryBase {
public:
    using Subtype = AnnotationSubtype;

    using Rect = AnnotationGroups::Rect;
    using Border = AnnotationGroups::Border;
    using Markup = AnnotationGroups::Markup;
    using Text = AnnotationGroups::Text;
    using Link = AnnotationGroups::Link;
    using FreeText = AnnotationGroups::FreeText;
    using Line = AnnotationGroups::Line;
    template <int N>
    using ShapeOf = AnnotationGroups::ShapeOf<N>;
    template <int N>
    using PolyOf = AnnotationGroups::PolyOf<N>;
    template <int N>
    using TextMarkupOf = AnnotationGroups::TextMarkupOf<N>;
    using Stamp = AnnotationGroups::Stamp;
    using Caret = AnnotationGroups::Caret;
    using Ink = AnnotationGroups::Ink;
    using Popup = AnnotationGroups::Popup;
    using FileAttachment = AnnotationGroups::FileAttachment;
    using Sound = AnnotationGroups::Sound;
    using Movie = AnnotationGroups::Movie;
    using Screen = AnnotationGroups::Screen;
    using PrinterMark = AnnotationGroups::PrinterMark;
    using TrapNet = AnnotationGroups::TrapNet;
    using Watermark = AnnotationGroups::Watermark;
    using ThreeD = AnnotationGroups::ThreeD;
    using Other = AnnotationGroups::Other;
    using Square = AnnotationGroups::Square;
    using Circle = AnnotationGroups::Circle;
    using Polygon = AnnotationGroups::Polygon;
    using PolyLine = AnnotationGroups::PolyLine;
    using Highlight = AnnotationGroups::Highlight;
    using Underline = AnnotationGroups::Underline;
    using Squiggly = AnnotationGroups::Squiggly;
    using StrikeOut = AnnotationGroups::StrikeOut;
    using Group = AnnotationGroups::Group;

    Dictionary_Annotation(Document* document, const COS::ObjectPtr& object);
    ~Dictionary_Annotation() override;
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Annotation"; }
    // A dictionary with a "Subtype" other than "Widget".
    static bool Accepts(Document* document, const COS::Object& object);

    Subtype subtype() const { return static_cast<Subtype>(group.index()); }
    // The "Subtype" name, the kept one for Other.
    std::string SubtypeName() const;
    const Link* AsLink() const { return std::get_if<Link>(&group); }
    // The markup entries, or null for the other subtypes.
    const Markup* AsMarkup() const;

    Rect rect;
    Quelm::WString Contents;
    SwapablePtr<Dictionary_Page> P;
    Quelm::WString NM;
    SwapablePtr<Date> M;
    SwapablePtr<TextString> MText;
    std::uint32_t F = 0;
    SwapablePtr<Dictionary_Appearance> AP;
    SwapablePtr<Name> AS;
    Border border;
    SwapablePtr<Dictionary_BorderStyle> BS;
    std::vector<double> C;
    SwapablePtr<Integer> StructParent;
    SwapablePtr<Dictionary_OC_Group> OC;
    SwapablePtr<Dictionary_OC_Membership> OCMembership;
    Group group;
    // Entries kept as read: texts that do not decode, a link's unusable
    // "QuadPoints", and every entry of a subtype outside the 24.
    Detail::KeptEntries asRead;
};

} // namespace Zorvane::Folian::ADP
