// Pagination of real Debian text files in every encoding a text document
// reads, against a Python layout of the same files (its own codecs, the
// font's advances through fontTools).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "vexel/core/testing/Frames.h"
#include "vexel/core/text/parser/Document.h"
#include "vexel/core/text/parser/Font.h"
#include "vexel/core/text/testing/TextFiles.h"

namespace Zorvane::Vexel::Text::Parser {
namespace {

// Binary mode keeps each byte as stored, so the form feed and tab checks below see the real file.
// A file that cannot be opened gives an empty string, and those checks then fail.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// `status` receives the raw wait status of pclose, not the exit code: 0 means a normal exit with
// 0, while an exit with 1 arrives as 256 on Linux. Only standard output is captured, so a command
// that wants its errors here must redirect them.
std::string RunCommand(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    status = ::pclose(pipe);
    return output;
}

// Fields are written one by one in native byte order, without padding: page count (4 bytes), first
// page's x2 (8), then for each page its unit count (4) and its 16-bit units. One page holding "ab"
// takes 4 + 8 + 4 + 4 = 20 bytes. Any change here needs the same change in the script's reader.
void Dump(const Document& document, const std::string& path)
{
    std::string out;
    const auto put = [&](const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); };
    const std::uint32_t count = static_cast<std::uint32_t>(document.GetPageCount());
    // Pages count from 1; a document without pages writes 0 and must not ask for page 1.
    const double width = count ? document.GetPage(1)->GetBox().x2 : 0.0;
    put(&count, 4);
    put(&width, 8);
    for (unsigned n = 1; n <= count; ++n) {
        const Quelm::WString& text = document.GetPage(n)->GetText();
        const std::uint32_t units = static_cast<std::uint32_t>(text.size());
        put(&units, 4);
        put(text.data(), 2 * text.size());
    }
    Testing::WriteBytes(path, out);
}

TEST(TextParserPagination, DebianFilesAgainstPython)
{
    std::vector<std::string> sources;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share/common-licenses"))
        sources.push_back(entry.path().string());
    // Directory order is unspecified; sorting keeps the case order stable between runs.
    std::sort(sources.begin(), sources.end());
    sources.push_back("/etc/services");
    sources.push_back("/usr/share/zoneinfo/iso3166.tab");
    sources.push_back("/usr/share/zoneinfo/zone1970.tab");
    // Three paths are fixed, so at least twelve must come from the licence folder.
    ASSERT_GE(sources.size(), 15u);

    Quelm::Testing::ScratchFolder folder;
    ASSERT_TRUE(folder.Valid());
    struct Form {
        const char* suffix;
        const char* codec;
        // Bytes of byte order mark at the start of the fixture; it must agree with what the
        // command's printf emits.
        int mark;
        std::string command; // %s: the source; the fixture on stdout
    };
    // iconv adds no mark when the byte order is named, so printf writes it first. Each command
    // passes through snprintf with one argument: it needs exactly one %s, and a literal percent
    // sign would have to be doubled.
    const std::vector<Form> forms = {
        {"as-is", "cp1252x", 0, "cat '%s'"},
        {"crlf", "cp1252x", 0, "sed 's/$/\\r/' '%s'"},
        {"utf8-mark", "utf-8", 3, "printf '\\357\\273\\277'; cat '%s'"},
        {"utf16le", "utf-16-le", 2, "printf '\\377\\376'; iconv -f UTF-8 -t UTF-16LE '%s'"},
        {"utf16be", "utf-16-be", 2, "printf '\\376\\377'; iconv -f UTF-8 -t UTF-16BE '%s'"},
        {"utf32le", "utf-32-le", 4, "printf '\\377\\376\\000\\000'; iconv -f UTF-8 -t UTF-32LE '%s'"},
        {"utf32be", "utf-32-be", 4, "printf '\\000\\000\\376\\377'; iconv -f UTF-8 -t UTF-32BE '%s'"},
    };
    std::string manifest;
    std::map<std::string, std::size_t> ourPages;
    std::string fontPath;
    // A failed ASSERT leaves only this lambda: the case gets no manifest line and no page count,
    // and the remaining cases still run.
    const auto addCase = [&](const std::string& name, const std::string& command, const char* codec, int mark) {
        SCOPED_TRACE(name);
        const std::string fixture = folder.Path(name + ".txt");
        // The braces send the output of both printf and the command after it into the fixture.
        ASSERT_EQ(std::system(("{ " + command + "; } > '" + fixture + "'").c_str()), 0) << command;
        const auto document = Testing::OpenText(Quelm::WString(fixture.begin(), fixture.end()));
        // Overwritten by each case; the script gets the last path for the whole manifest, so all
        // documents must use the same font file.
        Quelm::U16ToU8(document->GetFont()->GetPath(), fontPath);
        Dump(*document, folder.Path(name + ".dump"));
        ourPages[name] = document->GetPageCount();
        manifest += name + "\t" + fixture + "\t" + codec + "\t" + std::to_string(mark) + "\t" +
                    folder.Path(name + ".dump") + "\n";
    };
    for (const std::string& source : sources) {
        const std::string base = std::filesystem::path(source).filename().string();
        for (const Form& form : forms) {
            char command[1024];
            std::snprintf(command, sizeof command, form.command.c_str(), source.c_str());
            addCase(base + "." + form.suffix, command, form.codec, form.mark);
        }
    }
    addCase("iso3166.cp1252", "iconv -f UTF-8 -t CP1252 /usr/share/zoneinfo/iso3166.tab", "cp1252x", 0);
    // With every line feed turned into a space, wrapping has to break one very long line.
    addCase("GPL-3.one-line", "tr '\\n' ' ' < /usr/share/common-licenses/GPL-3", "cp1252x", 0);
    Testing::WriteBytes(folder.Path("manifest.tsv"), manifest);

    int status = 0;
    const std::string report = RunCommand(PLOTMERE_PYTHON " '" PLOTMERE_SOURCE_DIR "/vexel/core/text/testing/paginate_oracle.py' '" +
                                       folder.Path("manifest.tsv") + "' '" + fontPath + "' 2>&1",
                                   status);
    EXPECT_EQ(status, 0) << report;
    // Every case must have been compared, with pages.
    std::istringstream lines(report);
    std::string line;
    std::size_t compared = 0;
    while (std::getline(lines, line)) {
        // Splitting at white space means case names must contain none.
        std::istringstream words(line);
        std::string verdict, name, pages;
        words >> verdict >> name >> pages;
        if (verdict != "OK")
            continue;
        ++compared;
        EXPECT_EQ(pages, "pages=" + std::to_string(ourPages[name])) << name;
        // A name that was never recorded reads as 0 from the map, so it fails here.
        EXPECT_GT(ourPages[name], 0u) << name;
    }
    // Catches cases the script skipped or did not report as OK: 15 sources in 7 forms plus the 2
    // extra cases need 107 OK lines.
    EXPECT_EQ(compared, ourPages.size()) << report;
    // Form feeds of LGPL-2.1 and tabs of Artistic stay in the comparison.
    EXPECT_NE(ReadAll("/usr/share/common-licenses/LGPL-2.1").find('\f'), std::string::npos);
    EXPECT_NE(ReadAll("/usr/share/common-licenses/Artistic").find('\t'), std::string::npos);
}

TEST(TextParserPagination, CourierNewIsTheFileFcMatchNames)
{
    int status = 0;
    std::string expected = RunCommand("fc-match -f '%{file}' 'Courier New'", status);
    ASSERT_EQ(status, 0);
    ASSERT_FALSE(expected.empty());
    const Font font("Courier New", 10);
    std::string path;
    Quelm::U16ToU8(font.GetPath(), path);
    // Both sides are resolved first, so a symbolic link to the same font file still compares
    // equal.
    EXPECT_EQ(std::filesystem::canonical(path), std::filesystem::canonical(expected));
    // The family stays the requested name, even where fontconfig substitutes another font's file.
    EXPECT_EQ(font.GetFamily(), "Courier New");
}

} // namespace
} // namespace Zorvane::Vexel::Text::Parser
