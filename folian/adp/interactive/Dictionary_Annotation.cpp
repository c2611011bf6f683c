/*
 * Builds a typed annotation from its dictionary and writes it back. An entry is described by a row
 * that holds its key, a reader and a writer, and the rows are gathered into tables: one common,
 * one for markup annotations, and one per known subtype. The constructor selects the alternative
 * of group from Subtype, then reads the common, markup and subtype tables in that order, because
 * later rows rely on members filled earlier. SaveSerialize goes through the same tables in the
 * same order. Values that a typed member could not take are held in asRead for certain keys and
 * written after the rows.
 */
#include "folian/adp/interactive/Dictionary_Annotation.h"

#include <initializer_list>

#include "folian/adp/core/AcceptHelpers.h"
#include "folian/adp/fonts/Dictionary_Font.h"
#include "folian/adp/interactive/Dictionary_3D.h"
#include "folian/adp/interactive/Dictionary_Action.h"
#include "folian/adp/interactive/Dictionary_Appearance.h"
#include "folian/adp/interactive/Dictionary_Border.h"
#include "folian/adp/interactive/Dictionary_FileSpecification.h"
#include "folian/adp/interactive/Dictionary_Measure.h"
#include "folian/adp/interactive/Dictionary_Sound.h"
#include "folian/adp/interactive/InteractiveRows.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/cos/TextString.h"

namespace Zorvane::Folian::ADP {

using namespace Detail;

namespace {

// Rows and helpers run outside the constructor but pass this name on, so their errors are reported
// as the constructor's own.
constexpr const char* kAnnotation = "Zorvane::Folian::ADP::Dictionary_Annotation::Dictionary_Annotation";

using An = Dictionary_Annotation;
using Mu = An::Markup;

// Reports a wrong number of elements with the count as the detail: an "L" of 3 numbers gives "3".
void RaiseCount(std::size_t count, int line)
{
    Raise(ERR_PDF_SYNTAX, kAnnotation, line, ToWString(std::to_string(count)));
}

// "Rect": four numbers, normalised; anything else leaves zeros. Always
// written.
constexpr Row<An> kRectRow{
    "Rect",
    [](An& self, const ReadContext& context, const COS::ObjectPtr& value) {
        // Opposite corners may come in either order: [100 200 50 20] is stored as 50 20 100 200,
        // and it is also written that way. True is returned even when the numbers can't be read,
        // so a malformed value leaves the rectangle at its zeros without being reported as
        // refused.
        double corners[4];
        if (GetFixedArrayOfDouble(context.document, value, corners, 4, false)) {
            self.rect = {std::min(corners[0], corners[2]), std::min(corners[1], corners[3]),
                         std::max(corners[0], corners[2]), std::max(corners[1], corners[3])};
        }
        return true;
    },
    [](const An& self, COS::Object& out, const char* key) {
        const double corners[4] = {self.rect.x1, self.rect.y1, self.rect.x2, self.rect.y2};
        out.Entries.Set(key, MakeFixedArrayOfNumber(corners, 4));
    }};

// "F": unsigned 32-bit, lenient; written when not 0.
constexpr Row<An> kFlagsRow = MaskedFlags<&An::F, 0xFFFFFFFFu>("F");

// "Border": a direct array of three numbers, or of three and a dash array.
constexpr Row<An> kBorderRow{
    "Border",
    [](An& self, const ReadContext& context, const COS::ObjectPtr& value) {
        if (!value->IsArray())
            return false;
        const COS::Array& elements = value->Elements;
        if (elements.Size() != 3 && elements.Size() != 4)
            return false;
        COS::ObjectPtr three = value;
        // The number reader below is asked for exactly three elements, so with a dash array
        // present the first three go into a temporary array. [0 0 2 [3 1]] gives the dash 3 1 and
        // the temporary [0 0 2]. The array that was passed in is not changed.
        if (elements.Size() == 4) {
            GetArrayOfDoubleT1(context.document, elements[3], self.border.dash, false);
            three = std::make_shared<COS::Object>(COS::ObjectKind::Array);
            for (std::size_t i = 0; i < 3; ++i)
                three->Elements.PushBack(elements[i]);
        }
        double numbers[3];
        GetFixedArrayOfDouble(context.document, three, numbers, 3, false);
        self.border.horizontalRadius = numbers[0];
        self.border.verticalRadius = numbers[1];
        self.border.width = numbers[2];
        return true;
    },
    [](const An& self, COS::Object& out, const char* key) {
        const An::Border& border = self.border;
        // 0 0 1 without a dash is the default border in PDF, so it is left out even if the input
        // spelled it out.
        if (border.horizontalRadius == 0 && border.verticalRadius == 0 && WrittenValue(border.width) == 1.0 &&
            border.dash.empty())
            return;
        auto array = std::make_shared<COS::Object>(COS::ObjectKind::Array);
        for (const double number : {border.horizontalRadius, border.verticalRadius, border.width})
            array->Elements.PushBack(MakeNumber(number));
        if (!border.dash.empty())
            array->Elements.PushBack(MakeArrayOfNumber(border.dash));
        out.Entries.Set(key, array);
    }};

// The table serves both reading and writing, so a row added here takes effect in both directions.
// Rect is the one entry wrapped in Required.
constexpr Row<An> kCommon[] = {
    Required(kRectRow, ERR_PDF_OBJECT_DAMAGED),
    Text<&An::Contents>("Contents"),
    Handle<&An::P>("P"),
    Text<&An::NM>("NM"),
    Forms<true, &An::M, &An::MText>("M"),
    kFlagsRow,
    Handle<&An::AP>("AP"),
    Handle<&An::AS>("AS"),
    kBorderRow,
    Handle<&An::BS>("BS"),
    Numbers<&An::C>("C"),
    Handle<&An::StructParent>("StructParent"),
    Forms<true, &An::OC, &An::OCMembership>("OC"),
};

// "CA" of markup: lenient, always written.
constexpr Row<Mu> kOpacityRow{
    "CA",
    [](Mu& self, const ReadContext& context, const COS::ObjectPtr& value) {
        // Since the writer makes no comparison with a default, a markup annotation that came
        // without CA has one after saving.
        return GetDouble(context.document, value, self.CA, false);
    },
    [](const Mu& self, COS::Object& out, const char* key) { out.Entries.Set(key, MakeNumber(self.CA)); }};

// IT is merely stored here. Whether the intent suits the subtype is decided by that subtype's
// IntentCheck row, so these rows have to be read before the subtype's.
constexpr Row<Mu> kMarkup[] = {
    Handle<&Mu::T>("T"),
    Handle<&Mu::Popup>("Popup"),
    kOpacityRow,
    Forms<true, &Mu::RC, &Mu::RCStream>("RC"),
    Handle<&Mu::CreationDate>("CreationDate"),
    Handle<&Mu::IRT>("IRT"),
    Text<&Mu::Subj>("Subj"),
    Mapped<&Mu::RT, &ReplyTypeMap, ReplyType::R>("RT"),
    NameText<&Mu::IT, false>("IT"),
    Handle<&Mu::ExData>("ExData"),
};

// An icon or stamp name, lenient, with its default left out; `fromString`
// also takes a string's bytes.
template <auto M, const char* const& Default, bool FromString = false>
constexpr Row<ClassOf<M>> Icon(const char* key)
{
    return {key,
            [](ClassOf<M>& self, const ReadContext& context, const COS::ObjectPtr& value) {
                if (GetName(context.document, value, self.*M, false))
                    return true;
                // A name is tried first, then a string if the row allows it, as the file
                // attachment's does. A string with a zero byte is refused because a PDF name can't
                // contain one. The writer makes a name in both cases, so (Tag) comes back as /Tag.
                if constexpr (FromString) {
                    std::string bytes;
                    if (GetString(context.document, value, bytes, false) && bytes.find('\0') == std::string::npos) {
                        self.*M = bytes;
                        return true;
                    }
                }
                return false;
            },
            [](const ClassOf<M>& self, COS::Object& out, const char* key) {
                if (!(self.*M).empty() && self.*M != Default)
                    out.Entries.Set(key, MakeName(self.*M));
            }};
}

// These are references because Icon takes its default as a reference template parameter, which
// must be bound to an object with static storage; a string literal could not be passed there
// directly.
constexpr const char* const& kNote = AnnotationNames::kTextIcon;
constexpr const char* const& kDraft = AnnotationNames::kStampName;
constexpr const char* const& kPushPin = AnnotationNames::kAttachmentIcon;
constexpr const char* const& kSpeaker = AnnotationNames::kSoundIcon;

// The intents a subtype takes, tested at its row's place; "IT" itself was
// read with the markup entries. FreeText's "FreeTextTypewriter" is its
// standard spelling.
template <class G, const char* const* Intents, std::size_t Count>
constexpr Row<G> IntentCheck()
{
    // The reader ignores the value it is given and tests the IT already stored by the markup rows.
    // An empty IT passes, which covers an intent the constructor has cleared. The writer does
    // nothing because the markup row already writes the entry.
    return {"IT",
            [](G& self, const ReadContext&, const COS::ObjectPtr&) {
                if (self.IT.empty())
                    return true;
                // The list is recognised as FreeText's by its length and first element, so
                // "FreeTextCallout" must stay first and the list must keep two entries. The
                // respelt value is stored, and so it is also what gets written. Under another
                // subtype the name is left alone and fails the test below.
                if (self.IT == "FreeTextTypewriter" && Count == 2 && std::string(Intents[0]) == "FreeTextCallout")
                    self.IT = "FreeTextTypeWriter";
                for (std::size_t i = 0; i < Count; ++i) {
                    if (self.IT == Intents[i])
                        return true;
                }
                // An intent outside the list ends the construction of the whole annotation, with
                // the intent as the error's detail.
                Raise(ERR_PDF_SYNTAX, kAnnotation, 170, ToWString(self.IT));
            },
            [](const G&, COS::Object&, const char*) {}};
}

// The arrays have names at namespace scope because IntentCheck takes them as template arguments.
// Their length is passed separately as Count, so adding an intent means changing the count where
// the row is built.
constexpr const char* kFreeTextIntents[] = {"FreeTextCallout", "FreeTextTypeWriter"};
constexpr const char* kLineIntents[] = {"LineArrow", "LineDimension"};
constexpr const char* kPolygonIntents[] = {"PolygonCloud", "PolygonDimension"};
constexpr const char* kPolyLineIntents[] = {"PolyLineDimension"};

// Numbers read strictly: `Check` says which counts pass (else the count is
// the error's detail).
template <auto M, bool (*Check)(std::size_t)>
constexpr Row<ClassOf<M>> StrictNumbers(const char* key)
{
    return {key,
            [](ClassOf<M>& self, const ReadContext& context, const COS::ObjectPtr& value) {
                // With the key present, an empty array raises as well, since both checks in use
                // refuse a count of 0. The writer's test for empty covers an annotation that had
                // no such key.
                GetArrayOfDouble(context.document, value, self.*M, true);
                if (!Check((self.*M).size()))
                    RaiseCount((self.*M).size(), 196);
                return true;
            },
            [](const ClassOf<M>& self, COS::Object& out, const char* key) {
                if (!(self.*M).empty())
                    out.Entries.Set(key, MakeArrayOfNumber(self.*M));
            }};
}

// A quadrilateral is four x y pairs, so 8 and 16 pass and 12 fails. Zero needs its own test
// because 0 % 8 is 0.
constexpr bool NonEmptyEights(std::size_t count) { return count != 0 && count % 8 == 0; }
// Vertices are x y pairs: 6 numbers are three points, while 5 would leave an x without its y.
constexpr bool NonEmptyEven(std::size_t count) { return count != 0 && count % 2 == 0; }

// A link's "QuadPoints": unreadable or not whole quadrilaterals gives none
// (the drawer then uses "Rect"); the value is kept as read.
template <class G>
constexpr Row<G> LinkQuadPoints()
{
    return {"QuadPoints",
            [](G& self, const ReadContext& context, const COS::ObjectPtr& value) {
                // Unlike the text markup subtypes, a link with bad quadrilaterals is still built.
                // An empty array passes, as 0 is a multiple of 8. Twelve numbers can be read but
                // don't pass, so they must be cleared or the writer would put them out.
                if (GetArrayOfDouble(context.document, value, self.quadPoints, false) &&
                    self.quadPoints.size() % 8 == 0)
                    return true;
                self.quadPoints.clear();
                return false;
            },
            [](const G& self, COS::Object& out, const char* key) {
                if (!self.quadPoints.empty())
                    out.Entries.Set(key, MakeArrayOfNumber(self.quadPoints));
            }};
}

// "LE" of lines and polygons: two names of the map, else kept as it was.
template <class G>
constexpr Row<G> LineEndings()
{
    return {"LE",
            [](G& self, const ReadContext& context, const COS::ObjectPtr& value) {
                std::vector<COS::NameString> names;
                if (!GetArrayOfName(context.document, value, names) || names.size() != 2)
                    return false;
                // Both names are looked up before either is stored. A pair with one known and one
                // unknown name therefore leaves both ends as they were, not half changed.
                const auto* start = LineEndingMap().Find(names[0]);
                const auto* end = LineEndingMap().Find(names[1]);
                if (!start || !end)
                    return false;
                self.LE[0] = start->second;
                self.LE[1] = end->second;
                return true;
            },
            [](const G& self, COS::Object& out, const char* key) {
                // If one end differs from None, both are written, since the reader takes nothing
                // but a pair.
                if (self.LE[0] == LineEndingStyle::None && self.LE[1] == LineEndingStyle::None)
                    return;
                auto array = std::make_shared<COS::Object>(COS::ObjectKind::Array);
                for (const LineEndingStyle style : self.LE)
                    array->Elements.PushBack(MakeName(LineEndingMap().Map(style).first));
                out.Entries.Set(key, array);
            }};
}

// A strict number, written when not 0.
template <auto M>
constexpr Row<ClassOf<M>> StrictReal(const char* key)
{
    return {key,
            [](ClassOf<M>& self, const ReadContext& context, const COS::ObjectPtr& value) {
                return GetDouble(context.document, value, self.*M, true);
            },
            [](const ClassOf<M>& self, COS::Object& out, const char* key) {
                if (WrittenValue(self.*M) != 0)
                    out.Entries.Set(key, MakeNumber(self.*M));
            }};
}

using Tx = An::Text;
constexpr Row<Tx> kText[] = {Flag<&Tx::open>("Open"), Icon<&Tx::icon, kNote>("Name"), Text<&Tx::state>("State"),
                             Text<&Tx::stateModel>("StateModel")};

using Lk = An::Link;
constexpr Row<Lk> kLink[] = {Handle<&Lk::A, true>("A"),
                             Forms<true, &Lk::Dest, &Lk::DestName, &Lk::DestString>("Dest"),
                             Mapped<&Lk::H, &LinkHighlightMap, LinkHighlight::I>("H"), Handle<&Lk::PA>("PA"),
                             LinkQuadPoints<Lk>()};

using Ft = An::FreeText;
// "Q": 0, 1 or 2 through the integer map.
constexpr Row<Ft> kQuaddingRow{
    "Q",
    [](Ft& self, const ReadContext& context, const COS::ObjectPtr& value) {
        std::int64_t q = 0;
        if (!GetInteger(context.document, value, q, false))
            return false;
        // A number the map doesn't hold, such as 5, is refused and Q keeps its default.
        const auto* pair = FreeTextQuaddingMap().Find(q);
        if (pair)
            self.Q = pair->second;
        return pair != nullptr;
    },
    [](const Ft& self, COS::Object& out, const char* key) {
        // Left is the default and is left out, so an explicit /Q 0 does not come back.
        if (self.Q != FreeTextQuadding::Left)
            out.Entries.Set(key, MakeInteger(FreeTextQuaddingMap().Map(self.Q).first));
    }};
// "CL": kept only as 4 or 6 numbers.
constexpr Row<Ft> kCalloutRow{
    "CL",
    [](Ft& self, const ReadContext& context, const COS::ObjectPtr& value) {
        if (GetArrayOfDouble(context.document, value, self.CL, false) &&
            (self.CL.size() == 4 || self.CL.size() == 6))
            return true;
        // Five numbers are read without trouble but are no callout line. Without the clear they
        // would stay in CL, and the writer, which tests for empty alone, would put them out.
        self.CL.clear();
        return false;
    },
    [](const Ft& self, COS::Object& out, const char* key) {
        if (!self.CL.empty())
            out.Entries.Set(key, MakeArrayOfNumber(self.CL));
    }};
// LE is a single name here, not the pair that LineEndings reads for lines and polygons.
// IntentCheck works on the IT read earlier with the markup rows, so its place among these rows
// doesn't affect the result.
constexpr Row<Ft> kFreeText[] = {Handle<&Ft::DA>("DA"),
                                 kQuaddingRow,
                                 Handle<&Ft::DS>("DS"),
                                 kCalloutRow,
                                 IntentCheck<Ft, kFreeTextIntents, 2>(),
                                 Handle<&Ft::BE>("BE"),
                                 Handle<&Ft::RD>("RD"),
                                 Mapped<&Ft::LE, &LineEndingMap, LineEndingStyle::None>("LE")};

using Ln = An::Line;
// "L": exactly four numbers, strict; always written.
constexpr Row<Ln> kLinePointsRow{
    "L",
    [](Ln& self, const ReadContext& context, const COS::ObjectPtr& value) {
        // The numbers go into a vector first so that their count is known before the copy; L has
        // room for four, and a longer array would run past its end.
        std::vector<double> numbers;
        GetArrayOfDouble(context.document, value, numbers, true);
        if (numbers.size() != 4)
            RaiseCount(numbers.size(), 309);
        std::copy(numbers.begin(), numbers.end(), self.L);
        return true;
    },
    [](const Ln& self, COS::Object& out, const char* key) { out.Entries.Set(key, MakeFixedArrayOfNumber(self.L, 4)); }};
// "Cap": strict boolean, written when true.
constexpr Row<Ln> kCapRow{
    "Cap",
    [](Ln& self, const ReadContext& context, const COS::ObjectPtr& value) {
        return GetBoolean(context.document, value, self.Cap, true);
    },
    [](const Ln& self, COS::Object& out, const char* key) {
        if (self.Cap)
            out.Entries.Set(key, MakeBoolean(true));
    }};
constexpr Row<Ln> kLine[] = {kLinePointsRow,
                             LineEndings<Ln>(),
                             Numbers<&Ln::IC>("IC"),
                             StrictReal<&Ln::LL>("LL"),
                             StrictReal<&Ln::LLE>("LLE"),
                             kCapRow,
                             IntentCheck<Ln, kLineIntents, 2>(),
                             Handle<&Ln::LLO>("LLO"),
                             Mapped<&Ln::CP, &CaptionPlacementMap, CaptionPlacement::Inline>("CP"),
                             Handle<&Ln::Measure>("Measure"),
                             Numbers<&Ln::CO>("CO")};

// The number makes Square (4) and Circle (5) separate types with the same members, so group can
// tell them apart while they share one table.
template <int N>
constexpr Row<An::ShapeOf<N>> kShape[] = {Numbers<&An::ShapeOf<N>::IC>("IC"), Handle<&An::ShapeOf<N>::BE>("BE"),
                                          Handle<&An::ShapeOf<N>::RD>("RD")};

// Polygon and PolyLine read the same entries and differ just in the intents they accept. Count
// must equal the length of the Intents array it is passed with.
template <int N, const char* const* Intents, std::size_t Count>
constexpr Row<An::PolyOf<N>> kPoly[] = {
    StrictNumbers<&An::PolyOf<N>::vertices, &NonEmptyEven>("Vertices"), LineEndings<An::PolyOf<N>>(),
    Numbers<&An::PolyOf<N>::IC>("IC"), Handle<&An::PolyOf<N>::BE>("BE"),
    IntentCheck<An::PolyOf<N>, Intents, Count>(), Handle<&An::PolyOf<N>::Measure>("Measure")};

// Highlight, Underline, Squiggly and StrikeOut share this single row. Their quadrilaterals are
// strict: a bad count raises here, whereas a link falls back to having none.
template <int N>
constexpr Row<An::TextMarkupOf<N>> kTextMarkup[] = {
    StrictNumbers<&An::TextMarkupOf<N>::quadPoints, &NonEmptyEights>("QuadPoints")};

using St = An::Stamp;
constexpr Row<St> kStamp[] = {Icon<&St::name, kDraft>("Name"), Real<&St::rotate, 0.0>("Rotate")};

using Ca = An::Caret;
constexpr Row<Ca> kCaret[] = {Handle<&Ca::RD>("RD"), Mapped<&Ca::Sy, &CaretSymbolMap, CaretSymbol::None>("Sy")};

using In = An::Ink;
// "InkList": required; every element an array of numbers, the empty and
// odd ones skipped; at least one path.
constexpr Row<In> kInkListRow{
    "InkList",
    [](In& self, const ReadContext& context, const COS::ObjectPtr& value) {
        // The list is resolved first, so it may be given by reference. A missing, non-array or
        // empty list raises before any path is read.
        const COS::ObjectPtr list = ResolveObject(context.document, value, true);
        if (!list || !list->IsArray() || list->Elements.Size() == 0)
            Raise(ERR_PDF_SYNTAX, kAnnotation, 371);
        for (const COS::ObjectPtr& element : list->Elements) {
            std::vector<double> path;
            GetArrayOfDouble(context.document, element, path, true);
            // For [[10 10 20 20] [] [1 2 3]] one path is kept: the empty one has no points and the
            // last has an x without its y. An element that is not an array of numbers is not
            // skipped but raises in the strict read above.
            if (!path.empty() && path.size() % 2 == 0)
                self.inkList.push_back(std::move(path));
        }
        // The list may have had elements and still end up here, for example [[] [1 2 3]], where
        // both were skipped.
        if (self.inkList.empty())
            Raise(ERR_PDF_SYNTAX, kAnnotation, 379);
        return true;
    },
    [](const In& self, COS::Object& out, const char* key) {
        auto array = std::make_shared<COS::Object>(COS::ObjectKind::Array);
        for (const std::vector<double>& path : self.inkList) {
            COS::ObjectPtr numbers = MakeArrayOfNumber(path);
            // Falls back to an empty array if no array was made for a path, so the list gets no
            // null element. The reader stores no empty paths, so this matters for paths that were
            // set in some other way.
            array->Elements.PushBack(numbers ? numbers : std::make_shared<COS::Object>(COS::ObjectKind::Array));
        }
        out.Entries.Set(key, array);
    }};
constexpr Row<In> kInk[] = {Required(kInkListRow, ERR_PDF_STRUCTURE)};

using Pu = An::Popup;
constexpr Row<Pu> kPopup[] = {Handle<&Pu::Parent>("Parent"), Flag<&Pu::open>("Open")};

using Fa = An::FileAttachment;
constexpr Row<Fa> kFileAttachment[] = {Handle<&Fa::FS>("FS"), Icon<&Fa::icon, kPushPin, true>("Name")};

using So = An::Sound;
constexpr Row<So> kSound[] = {Handle<&So::sound>("Sound"), Icon<&So::icon, kSpeaker>("Name")};

using Mo = An::Movie;
constexpr Row<Mo> kMovie[] = {Handle<&Mo::T>("T"), Handle<&Mo::movie>("Movie"),
                              Forms<true, &Mo::play, &Mo::activation>("A")};

using Sc = An::Screen;
constexpr Row<Sc> kScreen[] = {Handle<&Sc::T>("T"), Handle<&Sc::MK>("MK"), Handle<&Sc::A>("A"),
                               Handle<&Sc::AA>("AA")};

using Pm = An::PrinterMark;
constexpr Row<Pm> kPrinterMark[] = {Handle<&Pm::MN>("MN")};

using Tn = An::TrapNet;
constexpr Row<Tn> kTrapNet[] = {Handle<&Tn::LastModified>("LastModified"), Handle<&Tn::Version>("Version"),
                                Handle<&Tn::AnnotStates>("AnnotStates"), Handle<&Tn::FontFauxing>("FontFauxing")};

using Wm = An::Watermark;
constexpr Row<Wm> kWatermark[] = {Handle<&Wm::FixedPrint>("FixedPrint")};

using Td = An::ThreeD;
// Several members stand behind one key because PDF allows several kinds of value there: 3DV may be
// an index, a text string, a name or a view dictionary.
constexpr Row<Td> kThreeD[] = {
    Forms<true, &Td::stream, &Td::reference>("3DD"),
    Forms<true, &Td::viewIndex, &Td::viewText, &Td::viewName, &Td::view>("3DV"),
    Handle<&Td::activation>("3DA"),
    Handle<&Td::interactive>("3DI"),
    Handle<&Td::box>("3DB")};

template <class G>
std::span<const Row<G>> GroupRows()
{
    // The choice is made at compile time from the type held in group. A type not listed gets an
    // empty span, which is right for Other but means that a new subtype left out here would
    // compile and have none of its own entries read or written. The tables have static storage, so
    // the returned span stays valid.
    if constexpr (std::is_same_v<G, An::Text>) return kText;
    else if constexpr (std::is_same_v<G, An::Link>) return kLink;
    else if constexpr (std::is_same_v<G, An::FreeText>) return kFreeText;
    else if constexpr (std::is_same_v<G, An::Line>) return kLine;
    else if constexpr (std::is_same_v<G, An::Square>) return kShape<4>;
    else if constexpr (std::is_same_v<G, An::Circle>) return kShape<5>;
    else if constexpr (std::is_same_v<G, An::Polygon>) return kPoly<6, kPolygonIntents, 2>;
    else if constexpr (std::is_same_v<G, An::PolyLine>) return kPoly<7, kPolyLineIntents, 1>;
    else if constexpr (std::is_same_v<G, An::Highlight>) return kTextMarkup<8>;
    else if constexpr (std::is_same_v<G, An::Underline>) return kTextMarkup<9>;
    else if constexpr (std::is_same_v<G, An::Squiggly>) return kTextMarkup<10>;
    else if constexpr (std::is_same_v<G, An::StrikeOut>) return kTextMarkup<11>;
    else if constexpr (std::is_same_v<G, An::Stamp>) return kStamp;
    else if constexpr (std::is_same_v<G, An::Caret>) return kCaret;
    else if constexpr (std::is_same_v<G, An::Ink>) return kInk;
    else if constexpr (std::is_same_v<G, An::Popup>) return kPopup;
    else if constexpr (std::is_same_v<G, An::FileAttachment>) return kFileAttachment;
    else if constexpr (std::is_same_v<G, An::Sound>) return kSound;
    else if constexpr (std::is_same_v<G, An::Movie>) return kMovie;
    else if constexpr (std::is_same_v<G, An::Screen>) return kScreen;
    else if constexpr (std::is_same_v<G, An::PrinterMark>) return kPrinterMark;
    else if constexpr (std::is_same_v<G, An::TrapNet>) return kTrapNet;
    else if constexpr (std::is_same_v<G, An::Watermark>) return kWatermark;
    else if constexpr (std::is_same_v<G, An::ThreeD>) return kThreeD;
    else return {};
}

// A text entry whose value gave no text (not a string, or one that does
// not decode) is kept as read; an empty string carries nothing to keep.
void KeepUnreadText(An& self, const COS::Object& object, const char* key, const Quelm::WString& text)
{
    // /Contents 7 gives no text and is kept, while /Contents () is a string that really is empty
    // and is not. Once text was read, the row writes the entry itself and there is nothing to
    // keep.
    const COS::ObjectPtr value = object.Entries.Get(key);
    if (!value || !text.empty() || (value->IsString() && value->Text.empty()))
        return;
    self.asRead.KeepKeys(object, {key}, kAnnotation, 470);
}

} // namespace

Dictionary_Annotation::Dictionary_Annotation(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object, AnnotationTypes())
{
    if (GetDictionaryType(document, object, 0) != 1)
        Raise(ERR_PDF_SYNTAX, kAnnotation, 478);
    COS::NameString name;
    // Subtype is read strictly, so a missing or mistyped one raises. A name the map doesn't know
    // is no error: the annotation becomes Other.
    GetName(document, object->Entries.Get("Subtype"), name, true);
    const auto* known = AnnotationSubtypeMap().Find(name);
    // The subtype's value is used directly as the index into group, so the Subtype enumerators and
    // the alternatives of group must stay in the same order. This must come before the markup and
    // subtype rows, which read into the alternative created here.
    EmplaceAt(group, known ? static_cast<std::size_t>(known->second) : static_cast<std::size_t>(Subtype::Other));
    const ReadContext context{document, kAnnotation};
    ReadRows(*this, context, *object, std::span<const Row<An>>(kCommon));
    KeepUnreadText(*this, *object, "Contents", Contents);
    KeepUnreadText(*this, *object, "NM", NM);
    // AsMarkup looks into group, so it works only after the alternative has been chosen. The cast
    // is valid because the object is still under construction and may be changed.
    if (Markup* markup = const_cast<Markup*>(AsMarkup())) {
        ReadRows(*markup, context, *object, std::span<const Row<Mu>>(kMarkup));
        // An IT that repeats the subtype, such as /IT /Line on a /Line, states no particular
        // intent. Clearing it before the visit below lets it pass IntentCheck, which would
        // otherwise raise, and also keeps it from being written back.
        if (markup->IT == TextOf(name))
            markup->IT.clear();
        KeepUnreadText(*this, *object, "Subj", markup->Subj);
    }
    // The type held in group selects the table, so just that subtype's rows are read.
    std::visit([&](auto& typed) { ReadRows(typed, context, *object, GroupRows<std::decay_t<decltype(typed)>>()); },
               group);
    // An unknown subtype has no rows of its own. Its name is stored for SubtypeName, and the
    // dictionary is handed to asRead as a whole rather than by single keys, so that its entries
    // can be written back.
    if (Other* other = std::get_if<Other>(&group)) {
        other->name = TextOf(name);
        asRead.Keep(*object, kAnnotation, 497);
    } else if (const Text* text = std::get_if<Text>(&group)) {
        KeepUnreadText(*this, *object, "State", text->state);
        KeepUnreadText(*this, *object, "StateModel", text->stateModel);
    } else if (const FileAttachment* attachment = std::get_if<FileAttachment>(&group)) {
        // A file named by a string, which the file specification class
        // does not take, is kept as read rather than lost.
        if (object->Entries.Get("FS") && !attachment->FS.IsSet())
            asRead.KeepKeys(*object, {"FS"}, kAnnotation, 503);
    } else if (const Link* link = AsLink()) {
        // Keeps a value that LinkQuadPoints turned down, such as 12 numbers. The member is empty
        // then, so its row writes nothing and the kept value doesn't compete with it. An empty
        // array was accepted and carries nothing worth keeping.
        const COS::ObjectPtr quads = object->Entries.Get("QuadPoints");
        if (quads && link->quadPoints.empty() && !(quads->IsArray() && quads->Elements.Size() == 0))
            asRead.KeepKeys(*object, {"QuadPoints"}, kAnnotation, 504);
    }
}

Dictionary_Annotation::~Dictionary_Annotation() = default;

std::string Dictionary_Annotation::SubtypeName() const
{
    // The map has no name to give for Other, so the name read from the dictionary is returned.
    // This lets an unknown subtype keep its own Subtype when saved.
    if (const Other* other = std::get_if<Other>(&group))
        return other->name;
    return TextOf(AnnotationSubtypeMap().Map(subtype()).first);
}

const Dictionary_Annotation::Markup* Dictionary_Annotation::AsMarkup() const
{
    return std::visit(
        [](const auto& typed) -> const Markup* {
            // Deriving from Markup is what makes a subtype a markup annotation; there is no
            // separate list to maintain. The pointer leads into group, so it is valid only until
            // group is given another alternative.
            if constexpr (std::is_base_of_v<Markup, std::decay_t<decltype(typed)>>)
                return &typed;
            else
                return nullptr;
        },
        group);
}

COS::ObjectPtr Dictionary_Annotation::SaveSerialize() const
{
    COS::ObjectPtr out = DictionaryBase::SaveSerialize();
    // Subtype has no row in the tables, so it is set by hand here, just as the constructor reads
    // it by hand.
    out->Entries.Set("Subtype", MakeName(SubtypeName()));
    WriteRows(*this, *out, std::span<const Row<An>>(kCommon));
    if (const Markup* markup = AsMarkup())
        WriteRows(*markup, *out, std::span<const Row<Mu>>(kMarkup));
    std::visit([&](const auto& typed) { WriteRows(typed, *out, GroupRows<std::decay_t<decltype(typed)>>()); },
               group);
    // Comes after the typed rows and adds what they could not hold, for example a text entry whose
    // value was a number.
    asRead.WriteInto(*out);
    return out;
}

bool Dictionary_Annotation::Accepts(Document* document, const COS::Object& object)
{
    // Tests for the type number 1 that the constructor also demands, without building an
    // annotation.
    return HasDictionaryType(document, object, 0, 1);
}

} // namespace Zorvane::Folian::ADP
