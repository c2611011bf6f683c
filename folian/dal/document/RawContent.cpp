#include "folian/dal/document/RawContent.h"

#include <string>
#include <vector>

#include "folian/ErrorCodes.h"
#include "folian/adp/core/Document.h"
#include "folian/adp/graphics/Stream_XObject_Form.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/cos/ContentReader.h"
#include "folian/cos/StringBuffer.h"
#include "folian/dal/document/Core.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL {
namespace {

using Streams = decltype(ADP::Array<ADP::SwapablePtr<ADP::Stream>>::items);

void Read(Core& core, const std::string& data, RawConsumer& consumer, const COS::Content::KeywordFilter* filter)
{
    if (data.empty())
        return;
    COS::Content::Reader reader(std::make_shared<IO::ConstStringBuffer>(&data),
                                core.GetDocument().GetFormat().MinorVersion, false);
    reader.Skim(consumer, filter);
}

bool IsLoaded(const ADP::Memory::RefPtr& handle) { return handle.GetRep() && handle.GetRep()->Object; }

} // namespace

std::string JoinContentStreams(const std::vector<ADP::SwapablePtr<ADP::Stream>>& streams, const char* function,
                               int line)
{
    const std::uint64_t limit = Quelm::GetLimits().streamDecodedSize;
    std::string joined;
    for (const ADP::SwapablePtr<ADP::Stream>& element : streams) {
        if (!element)
            continue;
        // Copied while it is loaded: the next load may evict it.
        const ADP::Memory::AutoLockPtr lock(element);
        const std::string& data = element->data;
        if (data.size() >= limit || joined.size() + 1 > limit - data.size())
            Raise(ERR_NOT_ENOUGH_RESOURCES, function, line);
        joined += ' ';
        joined += data;
    }
    return joined;
}

void EnumerateRawContent(Core& core, const ADP::SwapablePtr<ADP::Dictionary_Page>& page, RawConsumer& consumer,
                         const COS::Content::KeywordFilter* filter)
{
    constexpr const char* kFunction = "Zorvane::Folian::DAL::EnumerateRawContent";
    if (!page)
        Raise(ERR_WRONG_PARAM, kFunction, 31);
    // Handles copied out of the page: loading the streams may evict it.
    ADP::SwapablePtr<ADP::Dictionary_Page> held = page;
    ADP::SwapablePtr<ADP::Stream> single = held->Contents;
    ADP::SwapablePtr<ADP::Array<ADP::SwapablePtr<ADP::Stream>>> array;
    if (!single)
        array = held->ContentsArray;
    // Streams this walk loads are dropped after it, as a parsed content
    // drops them: kept, each page's decoded bytes would stay in memory (up
    // to the document's stream budget) that a walk over many pages touches
    // afresh page after page, where dropped its blocks serve the next page.
    ADP::Document& document = core.GetDocument();
    if (single) {
        const bool loaded = IsLoaded(single);
        {
            const ADP::Memory::AutoLockPtr lock(single);
            Read(core, single->data, consumer, filter);
        }
        if (!loaded)
            document.Unload(single);
    } else if (array) {
        const Streams streams = array->items;
        std::vector<bool> loaded(streams.size());
        for (std::size_t i = 0; i < streams.size(); ++i)
            loaded[i] = IsLoaded(streams[i]);
        const std::string joined = JoinContentStreams(streams, kFunction, 52);
        for (std::size_t i = 0; i < streams.size(); ++i) {
            if (!loaded[i])
                document.Unload(streams[i]);
        }
        Read(core, joined, consumer, filter);
    }
}

void EnumerateRawContent(Core& core, const ADP::SwapablePtr<ADP::Stream_XObject_Form>& form, RawConsumer& consumer,
                         const COS::Content::KeywordFilter* filter)
{
    if (!form)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::EnumerateRawContent", 63);
    ADP::SwapablePtr<ADP::Stream_XObject_Form> held = form;
    const ADP::Memory::AutoLockPtr lock(held);
    Read(core, held->data, consumer, filter);
}

} // namespace Zorvane::Folian::DAL
