#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "vexel/ml/base/ContentData.h"
#include "vexel/ml/base/Matcher.h"
#include "vexel/ml/base/Sensor.h"

namespace Zorvane::Vexel::ML {

// Learns which documents belong to one template: every own sample must
// score above the threshold, every sample of the template's other
// document matchers not.
class DocMatcher : public Matcher {
public:
    enum SensorType : std::int32_t {
        title, author, subject, keywords, creator, producer, pagesNum, p1Sentence, sensorTypeCount
    };
    static constexpr std::uint32_t kAllSensorTypes = 255;

    // One document: its six information strings, page count and first page.
    class Data : public Matcher::Data {
    public:
        Data() = default;
        // From a "Data" element.
        explicit Data(const Property& element);
        Data(const Data&) = default;
        Data(Data&&) noexcept = default;
        Data& operator=(const Data&) = default;
        Data& operator=(Data&&) noexcept = default;

        void Save(ExProperty& element, bool full, Quelm::ProgressSink* sink) const;
        const Quelm::WString& String(SensorType kind) const;

        Quelm::WString Title, Author, Subject, Keywords, Creator, Producer;
        std::uint32_t PagesNum = 0;
        ContentData FirstPageContent;
    };

    DocMatcher() : Matcher(u"Doc") {}

    void Reset() override;
    void Save(ExProperty& parent, bool finalize, bool full, Quelm::ProgressSink* sink = nullptr) const override;
    void Load(const Property& section, Quelm::ProgressSink* sink = nullptr) override;

    std::int32_t GetState() const { return State_; }
    void SetState(std::int32_t state);
    void AddSensors(const SensorList& candidates);
    // Trains this matcher against the samples of the others.
    void Train(const std::vector<const Data*>& others, Quelm::ProgressSink* sink);
    // Trains all together, one matcher per thread. Any failure sets all
    // back to untrained and raises the frames of the last one caught.
    static void Train(const std::vector<std::shared_ptr<DocMatcher>>& matchers, Quelm::ProgressSink* sink = nullptr);

    const std::set<SensorType>& GetSensorTypes() const { return SensorTypes_; }
    void SetSensorTypes(std::uint32_t mask);
    std::uint32_t GetSensorTypeMask() const;
    const std::vector<Data>& GetDatas() const { return Datas_; }
    void AddData(Data data) { Datas_.push_back(std::move(data)); }
    const SensorList& GetSensors() const { return Sensors_; }

    static constexpr double kThreshold = 0.5;
    static constexpr double kLearningRate = 0.01;

private:
    std::set<SensorType> SensorTypes_;
    std::vector<Data> Datas_;
    SensorList Sensors_;
    std::int32_t State_ = untrained;
};

} // namespace Zorvane::Vexel::ML
