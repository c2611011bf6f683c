#pragma once

#include <memory>
#include <vector>

#include "quelm/Geometry.h"
#include "vexel/core/Spaces.h"
#include "vexel/ml/base/ColonList.h"
#include "vexel/ml/base/Matcher.h"

namespace Zorvane::Vexel::ML {

using PagePoint = Quelm::Point<Space>;
using SensorList = std::vector<std::shared_ptr<Matcher::Sensor>>;

// One weighted feature: a value from 0 to 1 for a sample, times the weight
// that training learns.
class Matcher::Sensor {
public:
    explicit Sensor(const char16_t* name) : Name(name) {}
    Sensor(const Sensor&) = default;
    Sensor& operator=(const Sensor&) = default;
    virtual ~Sensor() = default;

    virtual double GetValue(const Data& data) const = 0;
    // Reads the fields from the front of the list; leftovers are the
    // caller's.
    virtual void Load(ColonList& fields);
    virtual void SaveState(bool full, std::vector<Quelm::WString>& out) const;
    virtual bool IsEqual(const Sensor& other) const;
    virtual std::shared_ptr<Sensor> Clone() const = 0;

    // The element's name must be Name; its value is the colon list.
    void Load(const Property& element);
    // The element the owner made for this sensor gets the colon list.
    void Save(bool full, ExProperty& element) const;
    double WeightedValue(const Data& data) const { return GetValue(data) * Weight; }

    Quelm::WString Name;
    double Weight = 0;
};

// A text run at a place on the page.
class Matcher::TextSensor : public Matcher::Sensor {
public:
    using Sensor::Sensor;
    TextSensor(const char16_t* name, const Quelm::WString& text, PagePoint origin, PagePoint end)
        : Sensor(name), Text(text), Origin(origin), End(end)
    {
    }

    using Sensor::Load;
    void Load(ColonList& fields) override;
    void SaveState(bool full, std::vector<Quelm::WString>& out) const override;
    bool IsEqual(const Sensor& other) const override;

    Quelm::WString Text;
    PagePoint Origin;
    PagePoint End;
};

// A whole metadata string.
class FullStringSensor : public Matcher::Sensor {
public:
    using Sensor::Sensor;
    FullStringSensor(const char16_t* name, const Quelm::WString& full) : Sensor(name), FullString(full) {}

    using Sensor::Load;
    // The string is everything after the weight, so that one holding ":"
    // reads back whole.
    void Load(ColonList& fields) override;
    void SaveState(bool full, std::vector<Quelm::WString>& out) const override;
    bool IsEqual(const Sensor& other) const override;
    double Match(const Quelm::WString& text) const { return !text.empty() && text == FullString ? 1.0 : 0.0; }

    Quelm::WString FullString;
};

// The sensors' weighted score of a sample, in list order.
double Score(const SensorList& sensors, const Matcher::Data& data);

} // namespace Zorvane::Vexel::ML
