#include "folian/filters/JBIG2Filter.h"

#include <algorithm>
#include <vector>

#include "folian/ErrorCodes.h"
#include "folian/cos/Object.h"
#include "folian/cos/ObjectSource.h"
#include "folian/filters/FilterChain.h"
#include "folian/filters/FilterOutput.h"
#include "folian/filters/Jbig2Codec.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {

namespace {

constexpr const char* kJBIG2Decode = "Zorvane::Folian::COS::Filter::JBIG2Decode";

// The globals streams being decoded on this thread: a globals stream whose
// own chain is JBIG2 again with the same globals would recurse forever.
thread_local std::vector<ObjID> tVisiting;

class VisitGuard {
public:
    explicit VisitGuard(ObjID id)
    {
        if (std::find(tVisiting.begin(), tVisiting.end(), id) != tVisiting.end() ||
            tVisiting.size() >= Quelm::GetLimits().referenceDepth)
            Raise(ERR_PDF_STRUCTURE, kJBIG2Decode, 774);
        tVisiting.push_back(id);
    }
    ~VisitGuard() { tVisiting.pop_back(); }
    VisitGuard(const VisitGuard&) = delete;
    VisitGuard& operator=(const VisitGuard&) = delete;
};

// The decoded bytes of the globals stream the parameters name, or empty.
std::string ReadGlobals(const ObjectPtr& params, DocPtr doc)
{
    if (!params || params->IsNotDictionary())
        return {};
    const ObjectPtr globals = params->Entries.Get("JBIG2Globals");
    if (!globals || globals->IsNull())
        return {};
    if (globals->IsNotReference())
        Raise(ERR_PDF_STRUCTURE, kJBIG2Decode, 770);
    VisitGuard guard(globals->ID);
    const ObjectPtr stream = doc->GetIndirectObject(globals->ID);
    if (!stream || stream->IsNotStream())
        Raise(ERR_PDF_STRUCTURE, kJBIG2Decode, 777);
    // The source may share its object with others: the copy is decoded.
    Object copy(*stream);
    DecodeIndirectObject(copy, doc);
    return std::move(copy.Text);
}

// A positive Width or Height of the image, 0 when it gives none; values
// beyond 32 bits are held there (no page can be larger).
std::uint32_t ImageSize(const Object& stream, std::string_view key, std::string_view abbreviation, DocPtr doc)
{
    const ObjectPtr value = FindImageEntry(stream, key, abbreviation, doc);
    if (!value || value->IsNotNumber())
        return 0;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value->ToInt(), 0, 0xFFFFFFFF));
}

} // namespace

void JBIG2Decode(std::string& data, const Object& stream, const ObjectPtr& params, DocPtr doc)
{
    const std::uint32_t width = ImageSize(stream, "Width", "W", doc);
    const std::uint32_t height = ImageSize(stream, "Height", "H", doc);
    const std::string globals = ReadGlobals(params, doc);
    std::string joined;
    const std::string* segments = &data;
    if (!globals.empty()) {
        joined.reserve(globals.size() + data.size());
        joined = globals;
        joined += data;
        segments = &joined;
    }
    ScratchOutput out;
    const std::size_t written =
        DecodeJbig2(reinterpret_cast<const unsigned char*>(segments->data()), segments->size(), globals.size(), out,
                    width, height);
    data = out.Copy(written);
}

} // namespace Zorvane::Folian::COS::Filter
