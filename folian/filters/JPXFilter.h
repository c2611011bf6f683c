#pragma once

#include <string>

#include "folian/filters/DocPtr.h"

namespace Zorvane::Folian::COS::Filter {

// Decodes a "JPXDecode" stream (a JP2 file or a bare codestream) into
// interleaved 8-bit samples and writes down what the codestream says, unless
// "ImageMask" is true: "ColorSpace" when the dictionary has none (an ICC
// profile as [/ICCBased ref] when the document takes new objects, else the
// device space of the component count) and "BitsPerComponent" 8. An opacity
// channel becomes the image's "SMask" (a new image, with "Matte" for
// premultiplied data) when "SMaskInData" asks for it and the document takes
// new objects; otherwise it is dropped, never left among the colour samples.
//
// The dictionary is checked before decoding, every entry resolved before the
// scratch buffer is taken: "Width"/"W" and "Height"/"H" must be numbers of at
// least 1 and match the codestream, "ImageMask"/"IM" a boolean,
// "SMaskInData" 0, 1 or 2 and not beside "SMask". On failure data and
// dictionary are unchanged.
void JPXDecode(std::string& data, Object& stream, DocPtr doc);

} // namespace Zorvane::Folian::COS::Filter
