#pragma once

#include <cstdint>

#include "quelm/ProgressReporter.h"
#include "quelm/Types.h"

namespace Zorvane::Vexel {
class Property;
class ExProperty;
} // namespace Zorvane::Vexel

namespace Zorvane::Vexel::ML {

// Base of the learnt matchers a template carries: a type name fixed by the
// subclass and a name. Owned through shared pointers of the subclass's own
// type, so the destructor is not virtual.
class Matcher {
public:
    enum TrainingState : std::int32_t { untrained = 0, trained = 1, finalized = 2 };

    // A training sample; sensors cast it to the class they read.
    class Data {
    public:
        virtual ~Data() = default;
    };
    class ContentData;
    class Sensor;
    class TextSensor;

    // Clears the name; overrides clear their samples, kinds and sensors.
    virtual void Reset();
    // Writes "Type" and "Name" into the matcher's element.
    virtual void Save(ExProperty& parent, bool finalize, bool full, Quelm::ProgressSink* sink) const;
    // Checks "Type", refuses "Scripts", resets and applies "Name".
    virtual void Load(const Property& section, Quelm::ProgressSink* sink);

    void SetName(const Quelm::WString& name);
    const Quelm::WString& GetName() const { return Name_; }
    const Quelm::WString& GetTypeName() const { return TypeName_; }

protected:
    // Starts without a name.
    explicit Matcher(const char16_t* typeName) : TypeName_(typeName) {}
    // The name must pass IsValidName.
    Matcher(const char16_t* typeName, const Quelm::WString& name);
    Matcher(const Matcher&) = default;
    Matcher& operator=(const Matcher&) = default;
    ~Matcher() = default;

private:
    Quelm::WString TypeName_;
    Quelm::WString Name_;
};

} // namespace Zorvane::Vexel::ML
