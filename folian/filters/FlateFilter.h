#pragma once

#include <memory>
#include <string>

#include "folian/filters/DocPtr.h"

namespace Zorvane::Folian::COS::Filter {

// The Flate filter pair and the predictor stage that follows Flate and LZW.
// Each rewrites the byte string in place; on failure the string keeps its
// previous contents. The work is done by the cores of FlateCodec.h.

// Compresses into the zlib format at zlib's default level. Under the
// scratch-buffer lock.
void FlateEncode(std::string& data);

// Inflates a zlib stream. Bytes after the end of the stream are ignored; a
// stream whose input ends early gives what was inflated up to there, and a
// wrong checksum after complete data is accepted. A
// corrupt stream raises "Folian::ERR_PDF_STREAM_CORRUPTED"; output beyond
// Limits::streamDecodedSize raises "Folian::ERR_NOT_ENOUGH_MEMORY". Under
// the scratch-buffer lock.
void FlateDecode(std::string& data);
// The same from `input` into `output`, which takes the inflated bytes only
// on success; `input` is left as it is. `expected`, when not 0, is the size
// the inflated bytes are thought to have (an image's samples), a guess that
// changes where they are written, never what they are.
void FlateDecode(const std::string& input, std::string& output, std::size_t expected = 0);

// Undoes the TIFF (2) or PNG (10-15) predictor that the parameters name
// ("Predictor", "Colors", "BitsPerComponent", "Columns"); no parameters or
// Predictor 1 leave the data alone. Parameters are resolved through the
// document. Bad values raise "Folian::ERR_PDF_STREAM_CORRUPTED". Takes no
// lock.
void PredictorDecode(std::string& data, const ObjectPtr& params, DocPtr doc);

} // namespace Zorvane::Folian::COS::Filter
