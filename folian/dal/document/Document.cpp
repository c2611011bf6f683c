/*
 * Hands the stream, the security handler and the settings to a new shared Core, which does the
 * opening, and adds a way in by path and password.
 */
#include "folian/dal/document/Document.h"

#include "folian/cos/File.h"
#include "folian/filters/StandardSecurityHandler.h"

namespace Zorvane::Folian::DAL {

Document::Document(IO::StreamPtr input, std::shared_ptr<COS::SecurityHandler> handler,
                   const DocumentSettings& settings)
    : core_(std::make_shared<Core>(std::move(input), std::move(handler), settings))
{
}

Document::~Document() = default;

std::shared_ptr<Document> Document::OpenFile(const Quelm::WString& path, const std::string& password,
                                             const DocumentSettings& settings)
{
    // Made before the file is opened, so a refused password raises without touching the path.
    auto handler = std::make_shared<COS::StandardSecurityHandler>(password);
    auto file = std::make_shared<IO::File>(path);
    return std::make_shared<Document>(std::move(file), std::move(handler), settings);
}

} // namespace Zorvane::Folian::DAL
