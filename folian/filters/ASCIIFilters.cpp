/*
 * Connects the string filters to the codec cores: Run lets a core read the string and fill the
 * scratch output, then copies the result back.
 */
#include "folian/filters/ASCIIFilters.h"

#include "folian/filters/ASCIICodec.h"
#include "folian/filters/FilterOutput.h"

namespace Zorvane::Folian::COS::Filter {

namespace {

using Core = std::size_t (*)(const unsigned char*, std::size_t, FilterOutput&);

void Run(std::string& data, Core core)
{
    ScratchOutput out;
    const std::size_t written = core(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out);
    // Must follow the core, which reads from this string until it returns; an exception skips the
    // assignment.
    data.assign(reinterpret_cast<const char*>(out.Data()), written);
}

} // namespace

void ASCIIHexDecode(std::string& data)
{
    if (!data.empty())
        Run(data, DecodeASCIIHex);
}

void ASCIIHexEncode(std::string& data)
{
    if (!data.empty())
        Run(data, EncodeASCIIHex);
}

void ASCII85Decode(std::string& data)
{
    if (!data.empty())
        Run(data, DecodeASCII85);
}

void ASCII85Encode(std::string& data)
{
    // Without this check empty data would become "~>".
    if (!data.empty())
        Run(data, EncodeASCII85);
}

void RunLengthDecode(std::string& data)
{
    Run(data, DecodeRunLength);
}

void RunLengthEncode(std::string& data)
{
    Run(data, EncodeRunLength);
}

} // namespace Zorvane::Folian::COS::Filter
