#pragma once

#include <cstddef>
#include <cstdint>

namespace Zorvane::Folian::COS::Filter {

class FilterOutput;

struct LZWParams {
    // Any integer: the code width grows when the next table code plus this
    // value reaches 512, 1024 or 2048. The default 1 widens one code early,
    // as TIFF's LZW does; 0 widens when the table needs it.
    std::int64_t EarlyChange = 1;
};

// The LZW decoding core: variable-width codes from 9 to 12 bits, most
// significant bit first, 256 clears the table, 257 ends the data. A stream
// need not start with a clear code; a table that reaches 4097 entries
// without one is cleared before the code just read is interpreted. Damaged
// data (a code beyond the next table entry, a first code after a clear that
// is not a byte, input ending inside a code) ends decoding without error:
// what was decoded so far is the result.
//
// Writes into the output from its start and returns the byte count. When
// the output is too small it is grown and decoding restarts from the first
// input byte with a fresh state; growth beyond the output's limit raises
// "Folian::ERR_NOT_ENOUGH_MEMORY". No COS objects, no lock.
std::size_t DecodeLZW(const unsigned char* input, std::size_t length, const LZWParams& params, FilterOutput& out);

} // namespace Zorvane::Folian::COS::Filter
