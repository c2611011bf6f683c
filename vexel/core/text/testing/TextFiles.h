#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "quelm/testing/ScratchFolder.h"
#include "vexel/core/text/parser/Document.h"

namespace Zorvane::Vexel::Text::Testing {

// The layout of every text document: letter pages, 36-point margins,
// Courier New at 10 points.
inline const Parser::Box kLetter{0, 0, 612, 792};
inline const Parser::Margins kMargins{36, 36, -36, -36};

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

inline std::shared_ptr<Parser::Document> OpenText(const Quelm::WString& path)
{
    return std::make_shared<Parser::Document>(path, "Courier New", kLetter, kMargins, 0.0, 10.0);
}

// A file of the given bytes in its own scratch folder, parsed with the text
// document's layout.
class TextFile {
public:
    explicit TextFile(const std::string& bytes, const std::string& name = "t.txt")
    {
        WriteBytes(folder_.Path(name), bytes);
        path_ = folder_.Wide(name);
    }
    const Quelm::WString& Path() const { return path_; }
    std::shared_ptr<Parser::Document> Open() const { return OpenText(path_); }

private:
    Quelm::Testing::ScratchFolder folder_;
    Quelm::WString path_;
};

} // namespace Zorvane::Vexel::Text::Testing
