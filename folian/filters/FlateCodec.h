#pragma once

#include <cstddef>
#include <cstdint>

namespace Zorvane::Folian::COS::Filter {

class FilterOutput;

// The cores of the Flate filter and the predictors: bytes and plain values
// only, no COS objects and no locks, so they can be tested and fuzzed alone.
// They raise the frames of the filters they serve (FlateDecode,
// FlateEncode, PredictorDecode).

// Inflates a zlib stream into the output from its start and returns the
// number of bytes written. Output space is grown for as long as the inflater
// fills it, so nothing pending is ever dropped; decoding stops at the end of
// the stream (later bytes ignored) or when the input runs out (a cut stream
// gives what it held); a wrong Adler-32 trailer is ignored. Corrupt data:
// "Folian::ERR_PDF_STREAM_CORRUPTED", line 135.
std::size_t Inflate(const unsigned char* input, std::size_t length, FilterOutput& out);

// Compresses into the zlib format at the default level and returns the
// number of bytes written.
std::size_t Deflate(const unsigned char* input, std::size_t length, FilterOutput& out);

struct PredictorParams {
    std::int64_t Predictor = 1;
    std::int64_t Colors = 1;
    std::int64_t BitsPerComponent = 8;
    std::int64_t Columns = 1;
};

// Raises "Folian::ERR_PDF_STREAM_CORRUPTED" for a Predictor other than 1, 2
// or 10-15 (line 188), Colors below 1 (209), BitsPerComponent other than 1,
// 2, 4, 8 or 16 (240), Columns below 1 (271), and a row whose size does not
// fit in 64 bits (277). Nothing else is checked for Predictor 1.
void CheckPredictorParams(const PredictorParams& params);

// Undoes the predictor in place over `length` bytes and returns the new
// length (PNG rows lose their type byte). The parameters are checked first.
// TIFF predictor 2 works per component at every BitsPerComponent; bytes that
// do not fill a whole row stay as they are. PNG: a last row shorter than the
// stride is reconstructed over its own length; with Predictor 15 a type byte
// above 4 raises line 335, otherwise such a byte means the Predictor's own
// algorithm.
std::size_t UndoPredictor(unsigned char* data, std::size_t length, const PredictorParams& params);

// One PNG row reconstructed in place from the row above (`prior`, at least
// `length` bytes).
void PngPredictorAverageRow(unsigned char* row, const unsigned char* prior, std::size_t length,
                            std::size_t bytesPerPixel);
void PngPredictorPaethRow(unsigned char* row, const unsigned char* prior, std::size_t length,
                          std::size_t bytesPerPixel);

} // namespace Zorvane::Folian::COS::Filter
