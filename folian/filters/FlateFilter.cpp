#include "folian/filters/FlateFilter.h"

#include "folian/cos/Object.h"
#include "folian/filters/FilterOutput.h"
#include "folian/filters/FlateCodec.h"

namespace Zorvane::Folian::COS::Filter {

namespace {

const unsigned char* Bytes(const std::string& data) { return reinterpret_cast<const unsigned char*>(data.data()); }

} // namespace

void FlateEncode(std::string& data)
{
    ScratchOutput out;
    const std::size_t written = Deflate(Bytes(data), data.size(), out);
    data.assign(reinterpret_cast<const char*>(out.Data()), written);
}

void FlateDecode(std::string& data) { FlateDecode(data, data); }

void FlateDecode(const std::string& input, std::string& output)
{
    if (input.empty()) {
        output.clear();
        return;
    }
    ScratchOutput out;
    const std::size_t written = Inflate(Bytes(input), input.size(), out);
    output.assign(reinterpret_cast<const char*>(out.Data()), written);
}

void PredictorDecode(std::string& data, const ObjectPtr& params, DocPtr doc)
{
    if (!params)
        return;
    PredictorParams values;
    values.Predictor = GetIntParam(params, "Predictor", 1, doc);
    if (values.Predictor == 1)
        return;
    // The predictor is judged before the other entries are read.
    CheckPredictorParams(values);
    values.Colors = GetIntParam(params, "Colors", 1, doc);
    values.BitsPerComponent = GetIntParam(params, "BitsPerComponent", 8, doc);
    values.Columns = GetIntParam(params, "Columns", 1, doc);
    CheckPredictorParams(values);
    data.resize(UndoPredictor(reinterpret_cast<unsigned char*>(data.data()), data.size(), values));
}

} // namespace Zorvane::Folian::COS::Filter
