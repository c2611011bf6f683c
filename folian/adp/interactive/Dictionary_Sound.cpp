/*
 * Reads and writes back sound streams, movie dictionaries, movie activation settings and
 * four-number rectangle differences. The stream and the dictionaries are driven by tables of rows,
 * with a list of extra keys carried through undecoded for sounds and activations. The rectangle
 * differences are an array and so have no table: the constructor checks and adjusts the numbers
 * one by one, and SaveSerialize writes them in the same order.
 */
#include "folian/adp/interactive/Dictionary_Sound.h"

#include "folian/adp/interactive/Dictionary_FileSpecification.h"

namespace Zorvane::Folian::ADP {

using namespace Detail;

namespace {
// The order matches the enumerators of Encoding, so a change to one needs the same change in the
// other. The entry at index 0, "Raw", is the default that is not written.
constexpr const char* kEncodings[] = {"Raw", "Signed", "muLaw", "ALaw"};
// Matches the enumerators of Mode in the same way, with "Once" at index 0 left unwritten.
constexpr const char* kModes[] = {"Once", "Open", "Repeat", "Palindrome"};
constexpr const char* kSoundKept[] = {"CP"};
constexpr const char* kActivationKept[] = {"Start", "Duration", "FWScale", "FWPosition"};
} // namespace

using Sound = Stream_Sound;
// "R" has to be present, or a structure error is raised. A present value that is no number does
// not raise and is written back as it was read.
PLOTMERE_TABLE_KEEPING(Stream_Sound, "Sound", kSoundKept, Required(Handle<&Sound::R>("R"), ERR_PDF_STRUCTURE), Handle<&Sound::C>("C"),
               Handle<&Sound::B>("B"), (Choice<&Sound::E, kEncodings, ChoiceRule{.unwritten = 0}>("E")),
               Handle<&Sound::CO>("CO"));

Stream_Sound::Stream_Sound(Document* document, const COS::ObjectPtr& object) : StreamBase(document, object)
{
    Read(*this, document, object, kStream_Sound);
}

COS::ObjectPtr Stream_Sound::SaveSerialize() const
{
    COS::ObjectPtr result = StreamBase::SaveSerialize();
    Write(*this, *result, kStream_Sound);
    return result;
}

bool Stream_Sound::Accepts(Document* document, const COS::Object& object)
{
    return AcceptsTyped(document, object, "Sound", true);
}

using Activation = Dictionary_MovieActivation;
PLOTMERE_TABLE_KEEPING(Dictionary_MovieActivation, nullptr, kActivationKept, Handle<&Activation::Rate>("Rate"),
                       Handle<&Activation::Volume>("Volume"), Handle<&Activation::ShowControls>("ShowControls"),
                       (Choice<&Activation::mode, kModes, ChoiceRule{.unwritten = 0}>("Mode")),
                       Handle<&Activation::Synchronous>("Synchronous"));
PLOTMERE_TABLE_ONLY(Dictionary_MovieActivation)

using Movie = Dictionary_Movie;
// Two rows share the key "Poster", one for a boolean and one for a stream. A value of another
// kind, such as 1, sets neither, and the entry is dropped.
PLOTMERE_TABLE(Dictionary_Movie, nullptr, Handle<&Movie::F>("F"), Handle<&Movie::Rotate>("Rotate"),
               Handle<&Movie::PosterShown, true>("Poster"), Handle<&Movie::PosterImage, true>("Poster"));
PLOTMERE_TABLE_ONLY(Dictionary_Movie)

RectangleDiff::RectangleDiff(Document* document, const COS::ObjectPtr& object) : ArrayBase(document, object)
{
    // Accepts tests the count too, but a handle can be set from a reference without looking at its
    // target, so the constructor has to check for itself.
    if (object->Elements.Size() != 4)
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::RectangleDiff::RectangleDiff", 31);
    for (std::size_t i = 0; i < 4; ++i) {
        const Number read(document, object->Elements[i]);
        // Skipping leaves the element at its initial integer 0: [-1 2.5 3 -0.5] becomes [0 2.5 3
        // 0]. An element that is no number has already raised in the line above.
        if (read.AsReal() < 0)
            continue;
        values[i].value = read.value;
        values[i].isReal = read.isReal;
    }
}

COS::ObjectPtr RectangleDiff::SaveSerialize() const
{
    COS::ObjectPtr result = std::make_shared<COS::Object>(COS::ObjectKind::Array);
    for (const Number& value : values)
        result->Elements.PushBack(value.SaveSerialize());
    return result;
}

bool RectangleDiff::Accepts(Document*, const COS::Object& object)
{
    return object.IsArray() && object.Elements.Size() == 4;
}

} // namespace Zorvane::Folian::ADP
