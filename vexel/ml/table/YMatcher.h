#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "vexel/ml/base/ContentData.h"
#include "vexel/ml/base/Matcher.h"
#include "vexel/ml/base/Sensor.h"

namespace Zorvane::Vexel::ML {

// Learns one horizontal line of a page (a y position) from pages with the
// positions their author marked.
class YMatcher : public Matcher {
public:
    enum SensorType : std::int32_t {
        chars, word, sentence, textInfo, gap, trivialVGLineH, trivialVGVectorV, trivialColsNum, colsNums,
        sensorTypeCount
    };
    static constexpr std::uint32_t kAllSensorTypes = 511;

    // The content near one position, y shifted so that the rounded position
    // is 0; what the content sensors read. Rect stays zero.
    class CroppedData : public ContentData, public Matcher::Data {
    public:
        // The gap pairs (edge, size), built on first use.
        const std::vector<std::pair<double, double>>& Gaps() const;

    private:
        mutable bool gapsMade_ = false;
        mutable std::vector<std::pair<double, double>> gaps_;
    };

    // One page with its marked positions.
    class Data : public ContentData {
    public:
        void Load(const Property& element);
        void Save(ExProperty& element, bool full, Quelm::ProgressSink* sink) const;
        // Keeps the items with a point strictly inside the window from
        // y - below to y + above.
        void Crop(double y, double below, double above, CroppedData& out) const;

        std::vector<double> Ys;
    };

    YMatcher(const Quelm::WString& name, bool extendsToLowerY, bool extendsToHigherY);

    void Reset() override;
    void Save(ExProperty& parent, bool finalize, bool full, Quelm::ProgressSink* sink = nullptr) const override;
    void Load(const Property& section, Quelm::ProgressSink* sink = nullptr) override;

    std::int32_t GetState() const { return State_; }
    void SetState(std::int32_t state);
    void Train(Quelm::ProgressSink* sink);
    void AddSensors(const SensorList& candidates);
    void SetMaxAnchorDistance(double distance);
    double GetMaxAnchorDistance() const { return MaxAnchorDistance_; }

    void SetSensorTypes(std::uint32_t mask);
    std::uint32_t GetSensorTypeMask() const;
    const std::vector<Data>& GetDatas() const { return Datas_; }
    void AddData(Data data) { Datas_.push_back(std::move(data)); }
    const SensorList& GetSensors() const { return Sensors_; }
    bool GetExtendsToLowerY() const { return ExtendsToLowerY_; }
    bool GetExtendsToHigherY() const { return ExtendsToHigherY_; }

    static constexpr double kThreshold = 0.5;
    static constexpr double kLearningRate = 0.01;

private:
    void Crop(const Data& data, double y, CroppedData& out) const;
    // The negative positions of one sample, in scan order.
    std::vector<double> NegativePositions(const Data& data) const;

    double MaxAnchorDistance_ = 36.0;
    std::set<SensorType> SensorTypes_;
    std::vector<Data> Datas_;
    SensorList Sensors_;
    std::int32_t State_ = untrained;
    bool ExtendsToLowerY_;
    bool ExtendsToHigherY_;
};

} // namespace Zorvane::Vexel::ML
