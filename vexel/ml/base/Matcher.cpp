/*
 * Keeps a matcher's type name and name, and moves them to and from its stored element. A name is
 * validated wherever one is set, but a matcher may start or be reset without one, and Save refuses
 * it in that state.
 */
#include "vexel/ml/base/Matcher.h"

#include "vexel/core/ErrorCodes.h"
#include "vexel/core/props/PropConversions.h"
#include "vexel/core/props/Property.h"

namespace Zorvane::Vexel::ML {

Matcher::Matcher(const char16_t* typeName, const Quelm::WString& name) : TypeName_(typeName), Name_(name)
{
    if (!IsValidName(name))
        Raise(wrongParam, "Zorvane::Vexel::ML::Matcher::Matcher", 1555, name);
}

void Matcher::Reset() { Name_.clear(); }

void Matcher::Save(ExProperty& parent, bool /*finalize*/, bool /*full*/, Quelm::ProgressSink* /*sink*/) const
{
    if (Name_.empty())
        Raise(inconsistency, "Zorvane::Vexel::ML::Matcher::Save", 1577, Name_);
    parent.AddSub(u"Type", 1, 0, TypeName_);
    parent.AddSub(u"Name", 1, Name_.empty() ? 1 : 0, Name_);
}

void Matcher::Load(const Property& section, Quelm::ProgressSink* /*sink*/)
{
    static const char* const kLoad = "Zorvane::Vexel::ML::Matcher::Load";
    if (!section.HasSub(u"Type"))
        Raise(wrongFormat, kLoad, 1592, Name_);
    const Quelm::WString& type = section.GetSub(u"Type").Value;
    if (type != TypeName_)
        Raise(wrongFormat, kLoad, 1596, Name_, type);
    if (section.HasSub(u"Scripts"))
        Raise(notImplemented, kLoad, 1600, Name_);
    // Runs after the type and script checks, so a section refused by them leaves the matcher
    // untouched. The call is virtual and also clears what a subclass holds; without a "Name" child
    // the name stays empty.
    Reset();
    for (const Property& child : section.Subs) {
        if (child.Name != u"Name")
            continue;
        if (!child.Subs.empty())
            Raise(wrongFormat, kLoad, 1611, child.Name);
        try {
            SetName(child.Value);
        } catch (Quelm::Errors& e) {
            // Adds this level's frame to the error already under way, keeping the original cause.
            e.Add(MakeErrorData(wrongFormat), kLoad, 1618, Name_);
            throw;
        }
    }
}

void Matcher::SetName(const Quelm::WString& name)
{
    if (!IsValidName(name))
        Raise(wrongParam, "Zorvane::Vexel::ML::Matcher::SetName", 1643, Name_, name);
    Name_ = name;
}

} // namespace Zorvane::Vexel::ML
