#include "folian/dal/document/Document.h"

namespace Zorvane::Folian::DAL {

Document::Document(IO::StreamPtr input, std::shared_ptr<COS::SecurityHandler> handler,
                   const DocumentSettings& settings)
    : core_(std::make_shared<Core>(std::move(input), std::move(handler), settings))
{
}

Document::~Document() = default;

} // namespace Zorvane::Folian::DAL
