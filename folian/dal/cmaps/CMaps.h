#pragma once

#include <memory>
#include <string>
#include <vector>

#include "folian/adp/fonts/Dictionary_Font.h"
#include "folian/adp/fonts/Stream_CMap.h"
#include "folian/adp/fonts/Stream_Font_ToUnicode.h"
#include "folian/dal/cmaps/CIDToUnicodeCMap.h"
#include "folian/dal/cmaps/EncodingCMap.h"
#include "folian/dal/cmaps/ToUnicodeCMap.h"

namespace Zorvane::Folian::DAL::Helpers {

// The CMaps of one document's fonts, made once and shared: every font that
// refers to the same stream object, the same predefined name or the same
// Registry and Ordering gets the same map. Only loaded maps are cached, so
// a failed load is tried again by the next font. Used by the thread that
// holds the document; nothing is locked.
class CMaps {
public:
    CMaps() = default;
    CMaps(const CMaps&) = delete;
    CMaps& operator=(const CMaps&) = delete;

    // The ToUnicode map of any font with its chain of UseCMap streams, or
    // empty when the font has none or its text cannot be read. An empty
    // handle raises "Folian::ERR_WRONG_PARAM".
    std::shared_ptr<ToUnicodeCMap> CreateToUnicodeCMaps(const ADP::SwapablePtr<ADP::Dictionary_Font>& font);
    // The encoding map of a Type 0 font: a predefined name, or an embedded
    // stream with its UseCMap chain. An empty handle or another subtype
    // raises "Folian::ERR_WRONG_PARAM", an Encoding that is neither
    // "Folian::ERR_PDF_RESOURCE_DAMAGED"; load failures pass on.
    std::shared_ptr<EncodingCMap> CreateEncodingCMaps(const ADP::SwapablePtr<ADP::Dictionary_Font>& font);
    // The predefined CID-to-Unicode map of a Type 0 font, chosen by the
    // CIDFont's CIDSystemInfo, then its descriptor's Lang, then the
    // encoding map's Registry and Ordering; empty when none is found. An
    // empty handle, another subtype or no encoding map raises
    // "Folian::ERR_WRONG_PARAM", a CIDFont without CIDSystemInfo
    // "Folian::ERR_PDF_SYNTAX".
    std::shared_ptr<CIDToUnicodeCMap> CreateCIDToUnicodeCMaps(const ADP::SwapablePtr<ADP::Dictionary_Font>& font,
                                                              const std::shared_ptr<EncodingCMap>& encoding);

    // One cached map each; an empty handle or name raises
    // "Folian::ERR_WRONG_PARAM", load failures pass on.
    std::shared_ptr<ToUnicodeCMap> CreateToUnicodeCMap(const ADP::SwapablePtr<ADP::Stream_Font_ToUnicode>& stream);
    std::shared_ptr<CIDToUnicodeCMap> CreateCIDToUnicodeCMap(const std::string& registry, const std::string& ordering);
    std::shared_ptr<EncodingCMap> CreateEncodingCMap(const std::string& name);
    std::shared_ptr<EncodingCMap> CreateEncodingCMap(const ADP::SwapablePtr<ADP::Stream_CMap>& stream);

private:
    struct ToUnicodeCacheEntry {
        ADP::SwapablePtr<ADP::Stream_Font_ToUnicode> stream;
        std::string name;
        std::shared_ptr<ToUnicodeCMap> map;
    };
    struct CIDToUnicodeCacheEntry {
        std::string registry;
        std::string ordering;
        std::shared_ptr<CIDToUnicodeCMap> map;
    };
    struct EncodingCacheEntry {
        ADP::SwapablePtr<ADP::Stream_CMap> stream;
        std::string name;
        std::shared_ptr<EncodingCMap> map;
    };

    std::vector<ToUnicodeCacheEntry> toUnicode_;
    std::vector<CIDToUnicodeCacheEntry> cidToUnicode_;
    std::vector<EncodingCacheEntry> encoding_;
};

} // namespace Zorvane::Folian::DAL::Helpers
