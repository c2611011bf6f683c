#pragma once

#include <memory>
#include <string>

#include "folian/cos/SecurityHandler.h"
#include "folian/cos/Stream.h"
#include "folian/dal/document/Core.h"

namespace Zorvane::Folian::DAL {

// The engine's way into one PDF file. Construction builds the core (typed
// document and page list) and raises whatever that raises.
class Document {
public:
    Document(IO::StreamPtr input, std::shared_ptr<COS::SecurityHandler> handler, const DocumentSettings& settings);
    virtual ~Document();

    // The file at `path` opened read-only with the standard security
    // handler of `password` (made always, so that a password of more than
    // 32 bytes is refused also for a file that is not encrypted). Raises
    // what the handler, the file and the document raise (a wrong password:
    // "Folian::ERR_PDF_WRONG_PASSWORD").
    static std::shared_ptr<Document> OpenFile(const Quelm::WString& path, const std::string& password,
                                              const DocumentSettings& settings);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const std::shared_ptr<Core>& GetCore() const { return core_; }

    double DefaultPageWidth = 612.0;
    double DefaultPageHeight = 792.0;

private:
    std::shared_ptr<Core> core_;
};

} // namespace Zorvane::Folian::DAL
