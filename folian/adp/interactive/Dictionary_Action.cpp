/*
 * Reads an action dictionary into a variant with one record per action type, and writes it back
 * from the same tables. The constructor finds "S" in the list of types, creates the record at that
 * index, and lets the record's rows read their keys; SaveSerialize visits the record with the same
 * rows. Keys common to all types are read into the action itself first. A failing row either
 * raises, and so rejects the whole action, or leaves its member at its initial value, in some
 * cases with a warning.
 */
#include "folian/adp/interactive/Dictionary_Action.h"

#include "folian/adp/core/AcceptHelpers.h"
#include "folian/adp/document/Dictionary_OptionalContent.h"
#include "folian/adp/interactive/Dictionary_3D.h"
#include "folian/adp/interactive/Dictionary_Annotation.h"
#include "folian/adp/interactive/Dictionary_FileSpecification.h"
#include "folian/adp/interactive/Dictionary_Sound.h"
#include "folian/adp/interactive/Dictionary_Target.h"
#include "folian/adp/interactive/Dictionary_Thread.h"
#include "folian/adp/interactive/InteractiveRows.h"
#include "folian/adp/media/Dictionary_Rendition.h"
#include "folian/adp/structure/Dictionary_InteractiveForm_Field.h"
#include "folian/adp/structure/Dictionary_Transition.h"
#include "folian/cos/Module.h"

namespace Zorvane::Folian::ADP {

using namespace Detail;

namespace {

constexpr const char* kAction = "Zorvane::Folian::ADP::Dictionary_Action::Dictionary_Action";
// The position of a name is both its ActionType and the index of its record in the variant: "URI"
// is at 5 in all three. A type added or moved here must be added or moved there too.
constexpr const char* kTypes[] = {"GoTo",       "GoToR",     "GoToE",      "Launch",     "Thread",
                                  "URI",        "Sound",     "Movie",      "Hide",       "Named",
                                  "SubmitForm", "ResetForm", "ImportData", "JavaScript", "SetOCGState",
                                  "Rendition",  "Trans",     "GoTo3DView"};
constexpr const char* kOperations[] = {"Play", "Stop", "Pause", "Resume"};
// Indexed by OCState when reading and writing, so the order must match that enumeration.
constexpr const char* kStates[] = {"ON", "OFF", "Toggle"};

using A = Dictionary_Action;
using DF = A::DestinationForms;
using FF = A::FileForms;

// Reads one key into the three forms of a nested DestinationForms, so that action types which
// share the "D" syntax share one row definition.
template <auto Outer>
constexpr auto DestinationRow(const char* key)
{
    return NestedForms<Outer, true, &DF::destination, &DF::name, &DF::string>(key);
}
// The same for a file given as a specification or a plain string, held in the record's nested
// FileForms.
template <auto Outer>
constexpr auto FileRow(const char* key)
{
    return NestedForms<Outer, true, &FF::specification, &FF::string>(key);
}

// Reports a problem and returns, unlike Raise, so that reading goes on. The line argument marks
// the place in the report.
void Warn(ErrorCode code, int line)
{
    COS::ReportWarning(Quelm::Errors(MakeErrorData(code), kAction, line));
}

// "URI": a string; any failure to read it is a warning and leaves it
// empty. Bytes of 0x80 and above are kept, with a warning, so that the
// link keeps its target; escaping them is the writer's business.
constexpr Row<A::URI> kUriRow{
    "URI",
    [](A::URI& self, const ReadContext& context, const COS::ObjectPtr& value) {
        try {
            const COS::ObjectPtr string = ResolveObject(context.document, value, true);
            // A value of the wrong kind is reported here; a failure while resolving it comes
            // through the catch below. Both return false with the URI still empty.
            if (!string || !string->IsString()) {
                Warn(ERR_PDF_SYNTAX, 61);
                return false;
            }
            self.uri = string->Text;
            for (const char byte : self.uri) {
                // The cast matters where char is signed: byte 0xC3 would be negative there and
                // would never reach 0x80. The loop stops at the first such byte, so a string gives
                // at most one of these warnings.
                if (static_cast<unsigned char>(byte) >= 0x80) {
                    Warn(ERR_WRONG_PARAM, 67);
                    break;
                }
            }
            return true;
        } catch (const Quelm::Errors& errors) {
            // The error ends here as a warning, so a broken "URI" does not reject the whole
            // action.
            COS::ReportWarning(errors);
            return false;
        }
    },
    [](const A::URI& self, COS::Object& out, const char* key) { out.Entries.Set(key, MakeStringObject(self.uri)); }};

// "Volume": outside [-1, 1] becomes 1.
constexpr Row<A::Sound> kVolumeRow{
    "Volume",
    [](A::Sound& self, const ReadContext& context, const COS::ObjectPtr& value) {
        if (!GetDouble(context.document, value, self.volume, false))
            return false;
        // An out-of-range value is not clamped to the nearer end: -1.5 becomes 1, not -1.
        if (self.volume < -1.0 || self.volume > 1.0)
            self.volume = 1.0;
        return true;
    },
    [](const A::Sound& self, COS::Object& out, const char* key) {
        // A volume of 1 is left out, and so is one that was out of range and became 1.
        if (WrittenValue(self.volume) != 1.0)
            out.Entries.Set(key, MakeNumber(self.volume));
    }};

// "N": a name, strict; always written.
constexpr Row<A::Named> kNamedRow{
    "N",
    [](A::Named& self, const ReadContext& context, const COS::ObjectPtr& value) {
        // The strict flag lets a value that is no name raise, which rejects the action.
        return GetName(context.document, value, self.N, true);
    },
    [](const A::Named& self, COS::Object& out, const char* key) { out.Entries.Set(key, MakeName(self.N)); }};

// "State": state names, each followed by its groups. A group given by
// reference must be an optional-content group and stays that reference;
// an element that gives no group keeps its place, written as null.
constexpr Row<A::SetOCGState> kStateRow{
    "State",
    [](A::SetOCGState& self, const ReadContext& context, const COS::ObjectPtr& value) {
        // A lenient resolve may give nothing, so null is tested together with the kind. Both cases
        // raise, since the action means nothing without its states.
        const COS::ObjectPtr array = ResolveObject(context.document, value, false);
        if (!array || !array->IsArray())
            Raise(ERR_PDF_STRUCTURE, kAction, 125);
        const COS::Array& elements = array->Elements;
        std::size_t i = 0;
        // Each pass takes one state name and the run of groups after it. [/ON 5 0 R 6 0 R /OFF 7 0
        // R] gives an ON entry with two groups and an OFF entry with one.
        while (i < elements.Size()) {
            const COS::ObjectPtr& name = elements[i];
            // Can fail only on the first element, because the inner loop below stops only at a
            // name or at the end.
            if (!name->IsName())
                Raise(ERR_PDF_SYNTAX, kAction, 131);
            A::OCStateEntry entry;
            std::size_t state = 0;
            // The match is exact, so "on" runs to the end of the list and raises with the name in
            // the error.
            while (state < std::size(kStates) && name->Text != kStates[state])
                ++state;
            if (state == std::size(kStates))
                Raise(ERR_PDF_SYNTAX, kAction, 137, ToWString(name->Text));
            entry.state = static_cast<A::OCState>(state);
            // Starts past the state name and leaves i on the next one, which is what the outer
            // loop expects.
            for (++i; i < elements.Size() && !elements[i]->IsName(); ++i) {
                const COS::ObjectPtr& group = elements[i];
                entry.groups.push_back(
                    SwapablePtr<Dictionary_OC_Group>(context.document, group, group->IsReference()));
            }
            // A state directly followed by another, as in [/ON /OFF 5 0 R], raises. An element
            // that gave no group still counts, since its unset handle was added.
            if (entry.groups.empty())
                Raise(ERR_PDF_STRUCTURE, kAction, 145);
            self.state.push_back(std::move(entry));
        }
        return true;
    },
    [](const A::SetOCGState& self, COS::Object& out, const char* key) {
        auto array = std::make_shared<COS::Object>(COS::ObjectKind::Array);
        for (const A::OCStateEntry& entry : self.state) {
            array->Elements.PushBack(MakeName(std::string(kStates[static_cast<int>(entry.state)])));
            for (const SwapablePtr<Dictionary_OC_Group>& group : entry.groups)
                array->Elements.PushBack(MakeObject(group));
        }
        // Written without a condition: an empty "State" array is read as no entries and comes back
        // as an empty array.
        out.Entries.Set(key, array);
    }};

constexpr Row<A::GoTo> kGoTo[] = {DestinationRow<&A::GoTo::D>("D")};
// "F" is required here but optional in a Launch action. The error code given to Required is the
// one raised for it.
constexpr Row<A::GoToR> kGoToR[] = {Required(FileRow<&A::GoToR::F>("F"), ERR_PDF_STRUCTURE),
                                    DestinationRow<&A::GoToR::D>("D"), Handle<&A::GoToR::NewWindow>("NewWindow")};
// Here "F" is a single handle, not the specification-or-string pair the other actions use.
constexpr Row<A::GoToE> kGoToE[] = {Handle<&A::GoToE::F>("F"), DestinationRow<&A::GoToE::D>("D"),
                                    Handle<&A::GoToE::NewWindow>("NewWindow"), Handle<&A::GoToE::T>("T")};
constexpr Row<A::Launch> kLaunch[] = {FileRow<&A::Launch::F>("F"), Handle<&A::Launch::Win>("Win"),
                                      Handle<&A::Launch::NewWindow>("NewWindow")};
// "D" and "B" each have several forms, an index among them, and each form has its own member.
constexpr Row<A::Thread> kThread[] = {
    FileRow<&A::Thread::F>("F"),
    Forms<true, &A::Thread::DIndex, &A::Thread::DTitle, &A::Thread::DThread>("D"),
    Forms<true, &A::Thread::BIndex, &A::Thread::BBead>("B")};
constexpr Row<A::URI> kUri[] = {kUriRow, Flag<&A::URI::isMap>("IsMap")};
constexpr Row<A::Sound> kSound[] = {Handle<&A::Sound::sound>("Sound"), kVolumeRow,
                                    Flag<&A::Sound::synchronous>("Synchronous"), Flag<&A::Sound::repeat>("Repeat"),
                                    Flag<&A::Sound::mix>("Mix")};
// An unknown operation is tolerated. The unwritten index 0 is "Play", so that operation is left
// out of the output.
constexpr Row<A::Movie> kMovie[] = {
    Handle<&A::Movie::annotation>("Annotation"), Handle<&A::Movie::T>("T"),
    Choice<&A::Movie::operation, kOperations, ChoiceRule{.strict = false, .unwritten = 0}>("Operation")};
// "T" may name its target in four ways, each with its own member; "H" is a flag that counts as
// true when absent.
constexpr Row<A::Hide> kHide[] = {
    Forms<true, &A::Hide::annotation, &A::Hide::field, &A::Hide::name, &A::Hide::targets>("T"),
    FlagTrue<&A::Hide::hide>("H")};
constexpr Row<A::Named> kNamed[] = {kNamedRow};
// The mask 0x2FFF has bits 0 to 11 and bit 13, counted from 0, so 0x3FFF loses bit 12 and becomes
// 0x2FFF.
constexpr Row<A::SubmitForm> kSubmitForm[] = {Required(FileRow<&A::SubmitForm::F>("F"), ERR_PDF_STRUCTURE),
                                              Handle<&A::SubmitForm::fields>("Fields"),
                                              MaskedFlags<&A::SubmitForm::flags, 0x2FFF>("Flags")};
// Only the lowest bit passes the mask: flags of 3 become 1.
constexpr Row<A::ResetForm> kResetForm[] = {Handle<&A::ResetForm::fields>("Fields"),
                                            MaskedFlags<&A::ResetForm::flags, 0x1>("Flags")};
constexpr Row<A::ImportData> kImportData[] = {Required(FileRow<&A::ImportData::F>("F"), ERR_PDF_STRUCTURE)};
constexpr Row<A::JavaScript> kJavaScript[] = {Forms<true, &A::JavaScript::text, &A::JavaScript::stream>("JS")};
// Required turns a missing "State" into an error, while "PreserveRB" may be absent and then counts
// as true.
constexpr Row<A::SetOCGState> kSetOCGState[] = {Required(kStateRow, ERR_PDF_STRUCTURE),
                                                FlagTrue<&A::SetOCGState::preserveRB>("PreserveRB")};
constexpr Row<A::Rendition> kRendition[] = {Handle<&A::Rendition::R>("R"), Handle<&A::Rendition::AN>("AN"),
                                            Handle<&A::Rendition::OP>("OP"),
                                            Forms<true, &A::Rendition::text, &A::Rendition::stream>("JS")};
constexpr Row<A::Trans> kTrans[] = {Handle<&A::Trans::transition>("Trans")};
constexpr Row<A::GoTo3DView> kGoTo3DView[] = {
    Handle<&A::GoTo3DView::TA>("TA"),
    Forms<false, &A::GoTo3DView::view, &A::GoTo3DView::index, &A::GoTo3DView::viewName, &A::GoTo3DView::name>(
        "V")};

// Picks the table for a record type at compile time, so the visitors need no switch of their own.
// A type missing from the chain would reach the last branch and fail to compile, because that
// table's rows belong to another record.
template <class R>
std::span<const Row<R>> RecordRows()
{
    if constexpr (std::is_same_v<R, A::GoTo>) return kGoTo;
    else if constexpr (std::is_same_v<R, A::GoToR>) return kGoToR;
    else if constexpr (std::is_same_v<R, A::GoToE>) return kGoToE;
    else if constexpr (std::is_same_v<R, A::Launch>) return kLaunch;
    else if constexpr (std::is_same_v<R, A::Thread>) return kThread;
    else if constexpr (std::is_same_v<R, A::URI>) return kUri;
    else if constexpr (std::is_same_v<R, A::Sound>) return kSound;
    else if constexpr (std::is_same_v<R, A::Movie>) return kMovie;
    else if constexpr (std::is_same_v<R, A::Hide>) return kHide;
    else if constexpr (std::is_same_v<R, A::Named>) return kNamed;
    else if constexpr (std::is_same_v<R, A::SubmitForm>) return kSubmitForm;
    else if constexpr (std::is_same_v<R, A::ResetForm>) return kResetForm;
    else if constexpr (std::is_same_v<R, A::ImportData>) return kImportData;
    else if constexpr (std::is_same_v<R, A::JavaScript>) return kJavaScript;
    else if constexpr (std::is_same_v<R, A::SetOCGState>) return kSetOCGState;
    else if constexpr (std::is_same_v<R, A::Rendition>) return kRendition;
    else if constexpr (std::is_same_v<R, A::Trans>) return kTrans;
    else return kGoTo3DView;
}

// "Next": one action (checked), or an array of them.
constexpr Row<A> kCommon[] = {Handle<&A::Next, true>("Next"), Handle<&A::NextArray, true>("Next")};

} // namespace

// Valid only for an enumerator that has an entry in kTypes; the index is not checked.
const char* ActionTypeName(Dictionary_Action::ActionType type)
{
    return kTypes[static_cast<int>(type)];
}

Dictionary_Action::Dictionary_Action(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    CheckDictionaryNameValue(document, object, "Type", "Action", true, true);
    // The type decides which rows apply, so a missing "S" raises before any other entry is read.
    const COS::ObjectPtr s = object->Entries.Get("S");
    if (!s)
        Raise(ERR_PDF_SYNTAX, kAction, 248);
    std::string type;
    GetName(document, s, type, true);
    std::size_t index = 0;
    // Only the listed names pass. An unknown action type raises with its name, and no generic
    // action is made from it.
    while (index < std::size(kTypes) && type != kTypes[index])
        ++index;
    if (index == std::size(kTypes))
        Raise(ERR_PDF_SYNTAX, kAction, 255, ToWString(type));
    const ReadContext context{document, kAction};
    // "Next" belongs to the action, not to the record, so it can be read before the record is
    // chosen.
    ReadRows(*this, context, *object, std::span<const Row<A>>(kCommon));
    // Must come before the visit: it replaces the variant's initial record with the one for "S".
    // For "URI" the index 5 selects A::URI, and the visit then reads the rows of kUri.
    EmplaceAt(record, index);
    std::visit(
        [&](auto& typed) {
            ReadRows(typed, context, *object, RecordRows<std::decay_t<decltype(typed)>>());
        },
        record);
    // A present but unusable "URI" has been reported by its own row; this covers only a missing
    // key. The action stays usable, with an empty URI.
    if (Type() == ActionType::URI && !object->Entries.Get("URI"))
        Warn(ERR_PDF_STRUCTURE, 266);
}

Dictionary_Action::~Dictionary_Action() = default;

COS::ObjectPtr Dictionary_Action::SaveSerialize() const
{
    COS::ObjectPtr out = DictionaryBase::SaveSerialize();
    // Both names come from the object, not from the input, so "Type" is written even if the source
    // had none.
    out->Entries.Set("Type", MakeName(std::string("Action")));
    out->Entries.Set("S", MakeName(std::string(ActionTypeName(Type()))));
    // The common rows come first, then those of the record, so "Next" precedes the type's own
    // keys.
    WriteRows(*this, *out, std::span<const Row<A>>(kCommon));
    std::visit([&](const auto& typed) { WriteRows(typed, *out, RecordRows<std::decay_t<decltype(typed)>>()); },
               record);
    return out;
}

bool Dictionary_Action::Accepts(Document* document, const COS::Object& object)
{
    // Does not look at "S": a dictionary without it, or with an unknown type, can pass here and
    // still raise in the constructor.
    return object.IsDictionary() && CheckDictionaryType(document, View(object), "Action", false, true);
}

using AA = Dictionary_AdditionalActions;
// One flat table holds every trigger key, whichever object owns the dictionary, so no key is
// refused for its owner. Keys are case-sensitive: "Fo" and "F" are separate entries.
PLOTMERE_TABLE(Dictionary_AdditionalActions, nullptr, Handle<&AA::E>("E"), Handle<&AA::X>("X"),
               Handle<&AA::D>("D"), Handle<&AA::U>("U"), Handle<&AA::Fo>("Fo"), Handle<&AA::Bl>("Bl"),
               Handle<&AA::PO>("PO"), Handle<&AA::PC>("PC"), Handle<&AA::PV>("PV"), Handle<&AA::PI>("PI"),
               Handle<&AA::O>("O"), Handle<&AA::C>("C"), Handle<&AA::K>("K"), Handle<&AA::F>("F"),
               Handle<&AA::V>("V"), Handle<&AA::WC>("WC"), Handle<&AA::WS>("WS"), Handle<&AA::DS>("DS"),
               Handle<&AA::WP>("WP"), Handle<&AA::DP>("DP"));
PLOTMERE_TABLE_ONLY(Dictionary_AdditionalActions)

} // namespace Zorvane::Folian::ADP
