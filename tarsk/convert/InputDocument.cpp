/*
 * Chooses the document class from the end of the path alone, without looking at the file's
 * content. The suffix comparison feeds two tests in turn, and a path that passes neither ends in
 * an error worded for the caller.
 */
#include "tarsk/convert/InputDocument.h"

#include "tarsk/ErrorCodes.h"
#include "vexel/core/pdf/Document.h"
#include "vexel/core/text/Document.h"

namespace Zorvane::Tarsk {

bool EndsWithIgnoringAsciiCase(const Quelm::WString& path, const char16_t* suffix)
{
    const std::u16string_view tail(suffix);
    // Keeps the unsigned subtraction below from wrapping: "pdf" has 3 units against 4 for ".pdf".
    if (path.size() < tail.size())
        return false;
    const std::size_t start = path.size() - tail.size();
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char16_t c = path[start + i];
        // Only the path's letters are folded, so an upper case letter in the suffix could never
        // match.
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != tail[i])
            return false;
    }
    return true;
}

std::shared_ptr<Vexel::Document> CreateInputDocument(const Vexel::Options& options, const Quelm::WString& path,
                                                     const std::string& password, InputCaller caller)
{
    if (EndsWithIgnoringAsciiCase(path, u".pdf"))
        return std::make_shared<Vexel::PDF::Document>(options, path, password);
    if (EndsWithIgnoringAsciiCase(path, u".txt"))
        return std::make_shared<Vexel::Text::Document>(options, path);
    if (caller == InputCaller::Open)
        Raise(ErrorCode::unrecognizedFileType, "Zorvane::Tarsk::Open", 122,
              u"Unrecognized input file format: \"" + path + u"\"");
    Raise(ErrorCode::unrecognizedFileType, "Zorvane::Tarsk::Convert", 246, path);
}

} // namespace Zorvane::Tarsk
