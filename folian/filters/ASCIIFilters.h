#pragma once

#include <string>

namespace Zorvane::Folian::COS::Filter {

// The byte-oriented filters without parameters. Each rewrites the byte
// string in place through the scratch buffer (locked for the call) and
// raises the errors of its core (ASCIICodec.h); on failure the string keeps
// its previous contents. Output beyond Limits::streamDecodedSize raises
// "Folian::ERR_NOT_ENOUGH_MEMORY".

// Empty data stays empty without taking the buffer.
void ASCIIHexDecode(std::string& data);
void ASCIIHexEncode(std::string& data);
void ASCII85Decode(std::string& data);
void ASCII85Encode(std::string& data);

// These always run: empty data decodes to empty data and encodes to the
// end byte alone.
void RunLengthDecode(std::string& data);
void RunLengthEncode(std::string& data);

} // namespace Zorvane::Folian::COS::Filter
