/*
 * Scores the data of one whole document against stored features: its information strings, its page
 * count and the sentences placed on its first page. CreateDocSensors turns a sample into candidate
 * sensors. A saved sensor comes back in two steps, first an empty one made from its name by
 * CreateDocSensor, then Load to fill in its fields. GetValue can then be asked about other
 * documents and leaves the sensor unchanged.
 */
#include "vexel/ml/doc/DocSensors.h"

#include <cmath>

#include "quelm/Format.h"
#include "vexel/core/ErrorCodes.h"

namespace Zorvane::Vexel::ML {

namespace {
// Indexed directly by DocMatcher::SensorType, so the order must follow that enum, and
// CreateDocSensor relies on positions 0 to 7. The last two strings are repeated as literals in the
// header's constructors and must stay the same in both places.
const char16_t* const kNames[] = {u"Metadata.Title",    u"Metadata.Author",  u"Metadata.Subject",
                                  u"Metadata.Keywords", u"Metadata.Creator", u"Metadata.Producer",
                                  u"Metadata.PagesNum", u"Content.P1Sentence"};

// Data of another class makes this reference cast throw std::bad_cast instead of giving a value.
const DocMatcher::Data& AsDoc(const Matcher::Data& data) { return dynamic_cast<const DocMatcher::Data&>(data); }
} // namespace

const char16_t* DocSensorName(DocMatcher::SensorType kind) { return kNames[kind]; }

template <DocMatcher::SensorType Kind>
MetadataSensor<Kind>::MetadataSensor() : FullStringSensor(kNames[Kind])
{
}

template <DocMatcher::SensorType Kind>
MetadataSensor<Kind>::MetadataSensor(const Quelm::WString& full) : FullStringSensor(kNames[Kind], full)
{
}

template <DocMatcher::SensorType Kind>
double MetadataSensor<Kind>::GetValue(const Matcher::Data& data) const
{
    return Match(AsDoc(data).String(Kind));
}

// The member bodies are in this .cpp, so other units can link only the kinds instantiated here; a
// new metadata kind needs its own line.
template class MetadataSensor<DocMatcher::title>;
template class MetadataSensor<DocMatcher::author>;
template class MetadataSensor<DocMatcher::subject>;
template class MetadataSensor<DocMatcher::keywords>;
template class MetadataSensor<DocMatcher::creator>;
template class MetadataSensor<DocMatcher::producer>;

double PagesNumSensor::GetValue(const Matcher::Data& data) const
{
    return AsDoc(data).PagesNum == static_cast<std::uint32_t>(PagesNum) ? 1.0 : 0.0;
}

void PagesNumSensor::Load(ColonList& fields)
{
    Sensor::Load(fields);
    // Counts what the base call left over, so the base must load first. Only a missing field is
    // refused here, not an extra one.
    if (fields.Left() == 0)
        Raise(wrongFormat, "Zorvane::Vexel::ML::PagesNumSensor::Load", 501, ToWString(0));
    PagesNum = fields.TakeInt();
    // Zero is the value of an unfilled sensor, so it is not accepted as a stored page count.
    if (PagesNum == 0)
        Raise(wrongFormat, "Zorvane::Vexel::ML::PagesNumSensor::Load", 511);
}

void PagesNumSensor::SaveState(bool full, std::vector<Quelm::WString>& out) const
{
    Sensor::SaveState(full, out);
    // The count is written whatever full says, so Load finds its field in the short form too.
    out.push_back(ToWString(static_cast<unsigned>(PagesNum)));
}

bool PagesNumSensor::IsEqual(const Sensor& other) const
{
    if (!Sensor::IsEqual(other))
        return false;
    // The pointer form of the cast gives null for another class, which makes the result false
    // rather than an exception.
    const auto* p = dynamic_cast<const PagesNumSensor*>(&other);
    return p && p->PagesNum == PagesNum;
}

double P1SentenceSensor::GetValue(const Matcher::Data& data) const
{
    for (const auto& t : AsDoc(data).FirstPageContent.Sentences) {
        // The x must match exactly while y may drift by less than 2.5: a stored y of 100 accepts
        // 102.4 but not 102.5. The negated test also rejects a NaN.
        if (t.Digest != Text || t.Origin.x != Origin.x || !(std::fabs(t.Origin.y - Origin.y) < 2.5))
            continue;
        const PagePoint end = t.End();
        if (end.x == End.x && std::fabs(end.y - End.y) < 2.5)
            return 1.0;
    }
    return 0.0;
}

SensorList CreateDocSensors(DocMatcher::SensorType kind, const DocMatcher::Data& sample)
{
    SensorList out;
    switch (kind) {
    // Each metadata kind gives exactly one candidate, even when the sample's string is empty.
    case DocMatcher::title: out.push_back(std::make_shared<TitleSensor>(sample.Title)); break;
    case DocMatcher::author: out.push_back(std::make_shared<AuthorSensor>(sample.Author)); break;
    case DocMatcher::subject: out.push_back(std::make_shared<SubjectSensor>(sample.Subject)); break;
    case DocMatcher::keywords: out.push_back(std::make_shared<KeywordsSensor>(sample.Keywords)); break;
    case DocMatcher::creator: out.push_back(std::make_shared<CreatorSensor>(sample.Creator)); break;
    case DocMatcher::producer: out.push_back(std::make_shared<ProducerSensor>(sample.Producer)); break;
    case DocMatcher::pagesNum:
        out.push_back(std::make_shared<PagesNumSensor>(static_cast<std::int32_t>(sample.PagesNum)));
        break;
    case DocMatcher::p1Sentence:
        // One candidate per sentence, with repeats kept; a first page without sentences gives an
        // empty list.
        for (const auto& t : sample.FirstPageContent.Sentences)
            out.push_back(std::make_shared<P1SentenceSensor>(t.Digest, t.Origin, t.End()));
        break;
    default: break;
    }
    return out;
}

std::shared_ptr<Matcher::Sensor> CreateDocSensor(const Quelm::WString& name)
{
    // The match is exact and the sensor returned holds only defaults until Load runs. An unknown
    // name gives null, which the caller has to test for.
    if (name == kNames[0]) return std::make_shared<TitleSensor>();
    if (name == kNames[1]) return std::make_shared<AuthorSensor>();
    if (name == kNames[2]) return std::make_shared<SubjectSensor>();
    if (name == kNames[3]) return std::make_shared<KeywordsSensor>();
    if (name == kNames[4]) return std::make_shared<CreatorSensor>();
    if (name == kNames[5]) return std::make_shared<ProducerSensor>();
    if (name == kNames[6]) return std::make_shared<PagesNumSensor>();
    if (name == kNames[7]) return std::make_shared<P1SentenceSensor>();
    return nullptr;
}

} // namespace Zorvane::Vexel::ML
