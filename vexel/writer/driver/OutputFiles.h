#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quelm/Types.h"

namespace Zorvane::Vexel {

// The files of one conversion: each page's drawing under its numbered name
// beside the output path, and their removal when the conversion fails. Only
// files this conversion created are ever in the list, so only those are
// ever removed.
class OutputFiles {
public:
    // results is the caller's list; it receives each path written, in order.
    OutputFiles(const Quelm::WString& outputPath, const Quelm::WString& delimiter, std::uint64_t count, bool dwg,
                bool colored, std::vector<Quelm::WString>& results);

    // Writes the file of the position-th page (from 1): header, body and
    // footer written in turn to a new file (something already at the name
    // raises "Vexel::fileCreate" and is left as it was). For DWG they go to
    // a scratch DXF file that the outside module turns into the output
    // file; something at the output name is refused before the scratch
    // file is made, and the module never writes over a file that appears
    // there later. A failure of the module gains the
    // driver's frame "Vexel::unknown" (Data1 pageNumber, the page's number
    // in its document) and leaves no file of this page.
    // The body comes in parts, written in order.
    void Write(std::uint64_t position, const std::string& header, const std::vector<std::string_view>& body,
               const std::string& footer, const Quelm::WString& pageNumber);
    void Write(std::uint64_t position, const std::string& header, const std::string& body,
               const std::string& footer, const Quelm::WString& pageNumber)
    {
        Write(position, header, std::vector<std::string_view>{body}, footer, pageNumber);
    }

    // Deletes every file written, the last first, and empties the list.
    // Failures to delete are ignored.
    void RollBack() noexcept;

private:
    Quelm::WString outputPath_;
    Quelm::WString delimiter_;
    std::uint64_t count_;
    bool dwg_;
    bool colored_;
    std::vector<Quelm::WString>& results_;
};

} // namespace Zorvane::Vexel
