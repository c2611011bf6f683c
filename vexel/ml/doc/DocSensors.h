/*
 * Declares the sensors that judge a document as a whole and the functions that make them. The
 * metadata kinds share one template and differ only in the enum value, which picks both the name
 * and the string to read; page count and first-page sentences have classes of their own. Every
 * sensor here can be default-built for loading or built with its values from a sample, and is
 * copied through Clone.
 */
#pragma once

#include "vexel/ml/doc/DocMatcher.h"

namespace Zorvane::Vexel::ML {

// The six metadata sensors: one information string compared whole.
template <DocMatcher::SensorType Kind>
class MetadataSensor : public FullStringSensor {
public:
    // Leaves the text unset, for a sensor whose fields are loaded afterwards.
    MetadataSensor();
    explicit MetadataSensor(const Quelm::WString& full);
    double GetValue(const Matcher::Data& data) const override;
    bool IsEqual(const Sensor& other) const override
    {
        // The base compares first; the cast then keeps a title sensor from equalling an author
        // sensor with the same text.
        return FullStringSensor::IsEqual(other) && dynamic_cast<const MetadataSensor*>(&other) != nullptr;
    }
    std::shared_ptr<Sensor> Clone() const override { return std::make_shared<MetadataSensor>(*this); }
};

using TitleSensor = MetadataSensor<DocMatcher::title>;
using AuthorSensor = MetadataSensor<DocMatcher::author>;
using SubjectSensor = MetadataSensor<DocMatcher::subject>;
using KeywordsSensor = MetadataSensor<DocMatcher::keywords>;
using CreatorSensor = MetadataSensor<DocMatcher::creator>;
using ProducerSensor = MetadataSensor<DocMatcher::producer>;

class PagesNumSensor : public Matcher::Sensor {
public:
    PagesNumSensor() : Sensor(u"Metadata.PagesNum") {}
    explicit PagesNumSensor(std::int32_t pages) : Sensor(u"Metadata.PagesNum"), PagesNum(pages) {}
    double GetValue(const Matcher::Data& data) const override;
    using Sensor::Load;
    // Declaring this override would hide the base's other Load overloads, which the using line
    // above keeps callable.
    void Load(ColonList& fields) override;
    void SaveState(bool full, std::vector<Quelm::WString>& out) const override;
    bool IsEqual(const Sensor& other) const override;
    std::shared_ptr<Sensor> Clone() const override { return std::make_shared<PagesNumSensor>(*this); }

    // Signed here but compared as unsigned with the document's count. Zero means not filled in
    // yet, and Load refuses it.
    std::int32_t PagesNum = 0;
};

// A known sentence at a known place on the first page.
class P1SentenceSensor : public Matcher::TextSensor {
public:
    P1SentenceSensor() : TextSensor(u"Content.P1Sentence") {}
    P1SentenceSensor(const Quelm::WString& text, PagePoint origin, PagePoint end)
        : TextSensor(u"Content.P1Sentence", text, origin, end)
    {
    }
    double GetValue(const Matcher::Data& data) const override;
    bool IsEqual(const Sensor& other) const override
    {
        return TextSensor::IsEqual(other) && dynamic_cast<const P1SentenceSensor*>(&other) != nullptr;
    }
    std::shared_ptr<Sensor> Clone() const override { return std::make_shared<P1SentenceSensor>(*this); }
};

// The candidates one sample proposes for one kind, weights 0.
SensorList CreateDocSensors(DocMatcher::SensorType kind, const DocMatcher::Data& sample);
// An empty sensor of the class a stored name gives, or null.
std::shared_ptr<Matcher::Sensor> CreateDocSensor(const Quelm::WString& name);
// Returns a pointer into a static table, so the caller must not free it. The kind is not
// range-checked and has to be one that has a name.
const char16_t* DocSensorName(DocMatcher::SensorType kind);

} // namespace Zorvane::Vexel::ML
