#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "folian/adp/core/EntryTable.h"
#include "folian/adp/core/KeptEntries.h"
#include "folian/adp/interactive/Destination.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/values/Values.h"

// Actions and additional actions. An action holds only its own type's
// record; nothing is ever run (no JavaScript, launch, submission or
// sound). "Next" is a handle: a chain is followed only by whoever
// dereferences it.

namespace Zorvane::Folian::ADP {

class Dictionary_Annotation;
class Dictionary_InteractiveForm_Field;
class Dictionary_FileSpecification;
class Dictionary_Thread;
class Dictionary_Bead;
class Dictionary_3D_View;
class Dictionary_Target;
class Dictionary_WindowsLaunchParameter;
class Dictionary_Rendition;
class Dictionary_Transition;
class Dictionary_OC_Group;
class Stream_Sound;

// The records of the action types, outside the class (see the annotation
// groups).
namespace ActionRecords {

enum class MovieOperation : std::int32_t { Play, Stop, Pause, Resume };
enum class OCState : std::int32_t { ON, OFF, Toggle };

// "D" of the go-to actions: at most one form is set.
struct DestinationForms {
    SwapablePtr<Destination> destination;
    SwapablePtr<Name> name;
    SwapablePtr<ByteString> string;
};
struct FileForms {
    SwapablePtr<Dictionary_FileSpecification> specification;
    SwapablePtr<String> string;
};
struct OCStateEntry {
    OCState state = OCState::ON;
    // In array order; an element that gave no group is empty, written
    // back as null.
    std::vector<SwapablePtr<Dictionary_OC_Group>> groups;
};
using Fields = Array2<SwapablePtr<Dictionary_InteractiveForm_Field>, SwapablePtr<TextString>>;
using HideTargets = Array3<SwapablePtr<Dictionary_Annotation>, SwapablePtr<Dictionary_InteractiveForm_Field>,
                           SwapablePtr<TextString>>;

struct GoTo {
    DestinationForms D;
};
struct GoToR {
    FileForms F;
    DestinationForms D;
    SwapablePtr<Boolean> NewWindow;
    Detail::KeptEntries asRead;
};
struct GoToE {
    SwapablePtr<Dictionary_FileSpecification> F;
    DestinationForms D;
    SwapablePtr<Boolean> NewWindow;
    SwapablePtr<Dictionary_Target> T;
};
struct Launch {
    FileForms F;
    SwapablePtr<Dictionary_WindowsLaunchParameter> Win;
    SwapablePtr<Boolean> NewWindow;
};
struct Thread {
    FileForms F;
    SwapablePtr<Integer> DIndex;
    SwapablePtr<TextString> DTitle;
    SwapablePtr<Dictionary_Thread> DThread;
    SwapablePtr<Integer> BIndex;
    SwapablePtr<Dictionary_Bead> BBead;
};
struct URI {
    // The bytes as read; bytes of 0x80 and above are kept (with a
    // warning) and written back unchanged.
    std::string uri;
    bool isMap = false;
};
struct Sound {
    SwapablePtr<Stream_Sound> sound;
    double volume = 1.0;
    bool synchronous = false;
    bool repeat = false;
    bool mix = false;
};
struct Movie {
    SwapablePtr<Dictionary_Annotation> annotation;
    SwapablePtr<TextString> T;
    MovieOperation operation = MovieOperation::Play;
};
struct Hide {
    SwapablePtr<Dictionary_Annotation> annotation;
    SwapablePtr<Dictionary_InteractiveForm_Field> field;
    SwapablePtr<TextString> name;
    SwapablePtr<HideTargets> targets;
    bool hide = true;
};
struct Named {
    std::string N;
};
struct SubmitForm {
    FileForms F;
    SwapablePtr<Fields> fields;
    std::uint32_t flags = 0;
    Detail::KeptEntries asRead;
};
struct ResetForm {
    SwapablePtr<Fields> fields;
    std::uint32_t flags = 0;
};
struct ImportData {
    FileForms F;
    Detail::KeptEntries asRead;
};
struct JavaScript {
    SwapablePtr<TextString> text;
    SwapablePtr<TextStream> stream;
};
struct SetOCGState {
    std::vector<OCStateEntry> state;
    bool preserveRB = true;
};
struct Rendition {
    SwapablePtr<Dictionary_Rendition> R;
    SwapablePtr<Dictionary_Annotation> AN;
    SwapablePtr<Integer> OP;
    SwapablePtr<TextString> text;
    SwapablePtr<TextStream> stream;
};
struct Trans {
    SwapablePtr<Dictionary_Transition> transition;
};
struct GoTo3DView {
    SwapablePtr<Dictionary_Target> TA;
    SwapablePtr<Dictionary_3D_View> view;
    SwapablePtr<Integer> index;
    SwapablePtr<TextString> viewName;
    SwapablePtr<Name> name;
};
// In ActionType order: the index is the type.
using Record = std::variant<GoTo, GoToR, GoToE, Launch, Thread, URI, Sound, Movie, Hide, Named, SubmitForm,
                            ResetForm, ImportData, JavaScript, SetOCGState, Rendition, Trans, GoTo3DView>;

} // namespace ActionRecords

class Dictionary_Action : public DictionaryBase {
public:
    enum class ActionType : std::int32_t {
        GoTo, GoToR, GoToE, Launch, Thread, URI, Sound, Movie, Hide, Named, SubmitForm, ResetForm,
        ImportData, JavaScript, SetOCGState, Rendition, Trans, GoTo3DView
    };
    using MovieOperation = ActionRecords::MovieOperation;
    using OCState = ActionRecords::OCState;
    using DestinationForms = ActionRecords::DestinationForms;
    using FileForms = ActionRecords::FileForms;
    using OCStateEntry = ActionRecords::OCStateEntry;
    using Fields = ActionRecords::Fields;
    using HideTargets = ActionRecords::HideTargets;
    using GoTo = ActionRecords::GoTo;
    using GoToR = ActionRecords::GoToR;
    using GoToE = ActionRecords::GoToE;
    using Launch = ActionRecords::Launch;
    using Thread = ActionRecords::Thread;
    using URI = ActionRecords::URI;
    using Sound = ActionRecords::Sound;
    using Movie = ActionRecords::Movie;
    using Hide = ActionRecords::Hide;
    using Named = ActionRecords::Named;
    using SubmitForm = ActionRecords::SubmitForm;
    using ResetForm = ActionRecords::ResetForm;
    using ImportData = ActionRecords::ImportData;
    using JavaScript = ActionRecords::JavaScript;
    using SetOCGState = ActionRecords::SetOCGState;
    using Rendition = ActionRecords::Rendition;
    using Trans = ActionRecords::Trans;
    using GoTo3DView = ActionRecords::GoTo3DView;
    using Record = ActionRecords::Record;

    Dictionary_Action(Document* document, const COS::ObjectPtr& object);
    ~Dictionary_Action() override;
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Action"; }
    static bool Accepts(Document* document, const COS::Object& object);

    ActionType Type() const { return static_cast<ActionType>(record.index()); }
    // The record of type T, or null.
    template <class T>
    const T* As() const
    {
        return std::get_if<T>(&record);
    }
    // A URI action's bytes, or null.
    const std::string* Uri() const
    {
        const URI* uri = As<URI>();
        return uri ? &uri->uri : nullptr;
    }

    SwapablePtr<Dictionary_Action> Next;
    SwapablePtr<Array<SwapablePtr<Dictionary_Action>>> NextArray;
    Record record;
};

const char* ActionTypeName(Dictionary_Action::ActionType type);

// The triggers of an annotation, a page, a field or the document: one
// class for the four owners, every known trigger read and written
// whatever the owner.
class Dictionary_AdditionalActions : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_AdditionalActions)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Dictionary_Action> E, X, D, U, Fo, Bl, PO, PC, PV, PI, O, C, K, F, V, WC, WS, DS, WP, DP;
};

} // namespace Zorvane::Folian::ADP
