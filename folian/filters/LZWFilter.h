#pragma once

#include <string>

#include "folian/filters/DocPtr.h"

namespace Zorvane::Folian::COS::Filter {

// Decodes LZW data in place (LZWCodec.h). "EarlyChange" (any integer,
// default 1) is read from the parameters, resolved through the document,
// before the scratch buffer is taken; a value that is not a number leaves
// the default. Damaged data ends decoding early without error; output
// beyond Limits::streamDecodedSize raises "Folian::ERR_NOT_ENOUGH_MEMORY"
// and leaves the data unchanged. The predictor is not undone here: the
// caller runs PredictorDecode after it.
void LZWDecode(std::string& data, const ObjectPtr& params, DocPtr doc);

// Encodes the bytes in place with libtiff's LZW (a clear code first, the
// end code last, EarlyChange 1), through the in-memory TIFF encoder and
// under the scratch-buffer lock; empty data becomes the clear and end codes
// alone. Its errors propagate (TiffStreamEnc.h).
void LZWEncode(std::string& data);

} // namespace Zorvane::Folian::COS::Filter
