/*
 * Reads, writes and compares sensors, whose stored form is a colon list with the weight first.
 * Each subclass calls its base first in Load and SaveState, then handles its own fields, so both
 * must keep the same field order. Score adds up the weighted values of a sensor list.
 */
#include "vexel/ml/base/Sensor.h"

#include "quelm/Format.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/props/Property.h"

namespace Zorvane::Vexel::ML {

void Matcher::Sensor::Load(const Property& element)
{
    if (element.Name != Name)
        Raise(wrongFormat, "Zorvane::Vexel::ML::Matcher::Sensor::Load", 1280, element.Name);
    ColonList fields(element.Value);
    // Dispatches to the subclass's overload, which takes the weight through the base before its
    // own fields.
    Load(fields);
}

void Matcher::Sensor::Load(ColonList& fields)
{
    // A split list always holds one field; the check stays for callers
    // that hand over a consumed one.
    if (fields.Left() == 0)
        Raise(wrongFormat, "Zorvane::Vexel::ML::Matcher::Sensor::Load", 1296, ToWString(0));
    Weight = fields.TakeDouble();
}

void Matcher::Sensor::SaveState(bool full, std::vector<Quelm::WString>& out) const
{
    out.push_back(DoubleField(Weight, full));
}

void Matcher::Sensor::Save(bool full, ExProperty& element) const
{
    std::vector<Quelm::WString> fields;
    SaveState(full, fields);
    element.Value = JoinColons(fields);
}

// Weight is left out, so sensors that differ in nothing else count as equal.
bool Matcher::Sensor::IsEqual(const Sensor& other) const { return Name == other.Name; }

void Matcher::TextSensor::Load(ColonList& fields)
{
    Sensor::Load(fields);
    // Five fields are the text and two points of two coordinates; fields beyond these are not
    // refused here.
    if (fields.Left() < 5)
        Raise(wrongFormat, "Zorvane::Vexel::ML::Matcher::TextSensor::Load", 1369,
              ToWString(static_cast<unsigned long long>(fields.Left())));
    Text = fields.Take();
    Origin.x = fields.TakeDouble();
    Origin.y = fields.TakeDouble();
    End.x = fields.TakeDouble();
    End.y = fields.TakeDouble();
    // Tested after the coordinates, so a malformed number is reported first. The members are
    // already overwritten when this raises.
    if (Text.empty())
        Raise(wrongFormat, "Zorvane::Vexel::ML::Matcher::TextSensor::Load", 1409);
}

void Matcher::TextSensor::SaveState(bool full, std::vector<Quelm::WString>& out) const
{
    Sensor::SaveState(full, out);
    out.push_back(Text);
    out.push_back(DoubleField(Origin.x, full));
    out.push_back(DoubleField(Origin.y, full));
    out.push_back(DoubleField(End.x, full));
    out.push_back(DoubleField(End.y, full));
}

bool Matcher::TextSensor::IsEqual(const Sensor& other) const
{
    if (!Sensor::IsEqual(other))
        return false;
    const auto* text = dynamic_cast<const TextSensor*>(&other);
    return text && text->Text == Text && text->Origin == Origin && text->End == End;
}

void FullStringSensor::Load(ColonList& fields)
{
    Sensor::Load(fields);
    if (fields.Left() == 0)
        Raise(wrongFormat, "Zorvane::Vexel::ML::FullStringSensor::Load", 82, ToWString(0));
    // Takes everything left as one string, so colons inside it survive: "0.25:Invoice: 2023"
    // yields "Invoice: 2023".
    FullString = fields.TakeRest();
}

void FullStringSensor::SaveState(bool full, std::vector<Quelm::WString>& out) const
{
    Sensor::SaveState(full, out);
    out.push_back(FullString);
}

bool FullStringSensor::IsEqual(const Sensor& other) const
{
    // An empty string equals nothing, so the relation is not reflexive for such sensors.
    if (!Sensor::IsEqual(other) || FullString.empty())
        return false;
    const auto* s = dynamic_cast<const FullStringSensor*>(&other);
    return s && s->FullString == FullString;
}

double Score(const SensorList& sensors, const Matcher::Data& data)
{
    // An empty list scores 0.
    double score = 0;
    for (const auto& s : sensors)
        score += s->WeightedValue(data);
    return score;
}

} // namespace Zorvane::Vexel::ML
