/*
 * Helpers for tests that compare the document layer with outside commands. RunCommand and Quote
 * run a shell command and collect its output, OpenFile and OpenBytes build a Document with a
 * password handler, and FilterNames feeds QpdfDecodesChain to decide which streams can be
 * compared.
 */
#include "folian/filters/corpus/CorpusTools.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include "folian/cos/File.h"
#include "folian/cos/Object.h"
#include "folian/cos/testing/DocumentFixtures.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::COS::Testing {

namespace fs = std::filesystem;

// Status stays -1 when the pipe cannot be opened, and is -1 too when the shell was ended by a
// signal; otherwise it is the exit code. Standard error is not captured unless the command
// redirects it.
CommandResult RunCommand(const std::string& command)
{
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.Output.append(buffer, n);
    // The output is read to its end before this wait, so a command with much output cannot block
    // on a full pipe.
    const int status = pclose(pipe);
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string Quote(const std::string& argument)
{
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so each quote closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : argument)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A file that cannot be opened reads as an empty string, with no error.
std::string ReadFileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::unique_ptr<Document> OpenFile(const fs::path& path, const std::string& password)
{
    Quelm::WString wide;
    Quelm::U8ToU16(path.string(), wide);
    return std::make_unique<Document>(std::make_shared<IO::File>(wide),
                                      std::make_shared<StandardSecurityHandler>(password), nullptr,
                                      Document::Options{true, true, 200, 0});
}

std::unique_ptr<Document> OpenBytes(const std::string& bytes, const std::string& password)
{
    return std::make_unique<Document>(MakeStream(bytes), std::make_shared<StandardSecurityHandler>(password),
                                      nullptr, Document::Options{true, true, 200, 0});
}

// No Filter entry gives an empty list. References are not followed: an array of FlateDecode and a
// reference gives "FlateDecode" and "?".
std::vector<std::string> FilterNames(const Object& stream)
{
    std::vector<std::string> names;
    const ObjectPtr filter = stream.Entries.Get("Filter");
    if (!filter)
        return names;
    if (filter->IsName())
        names.push_back(filter->Text);
    else if (filter->IsArray())
        for (const ObjectPtr& e : filter->Elements)
            names.push_back(e->IsName() ? e->Text : std::string("?"));
    else
        names.push_back("?");
    return names;
}

// An empty chain counts as decodable, while a "?" from FilterNames does not, so streams with
// unresolved filters are left out of comparisons.
bool QpdfDecodesChain(const std::vector<std::string>& names)
{
    static const std::set<std::string> kDecoded = {"FlateDecode",    "Fl",  "LZWDecode",       "LZW",
                                                   "ASCII85Decode",  "A85", "ASCIIHexDecode",  "AHx",
                                                   "RunLengthDecode", "RL"};
    for (const std::string& name : names)
        if (!kDecoded.count(name))
            return false;
    return true;
}

fs::path FixtureDir(const std::string& name)
{
    // An existing folder is kept along with the files in it.
    const fs::path dir = fs::path(PLOTMERE_BINARY_DIR) / "document-fixtures" / name;
    fs::create_directories(dir);
    return dir;
}

} // namespace Zorvane::Folian::COS::Testing
