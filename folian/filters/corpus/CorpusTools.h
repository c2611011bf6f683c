#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "folian/cos/Document.h"

namespace Zorvane::Folian::COS::Testing {

// Runs a shell command; its standard output (bytes) and exit status.
struct CommandResult {
    std::string Output;
    int Status = -1;
};
CommandResult RunCommand(const std::string& command);
// The argument quoted for the shell.
std::string Quote(const std::string& argument);

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

// A document over a file, or over bytes, opened as the typed layer opens
// it, with a standard handler for the password.
std::unique_ptr<Document> OpenFile(const std::filesystem::path& path, const std::string& password = {});
std::unique_ptr<Document> OpenBytes(const std::string& bytes, const std::string& password = {});

// The names of a stream's filter chain (direct names only).
std::vector<std::string> FilterNames(const Object& stream);
// True when every filter of the chain is one qpdf decodes as well.
bool QpdfDecodesChain(const std::vector<std::string>& names);

// A folder in the build tree for files made by the tests.
std::filesystem::path FixtureDir(const std::string& name);

} // namespace Zorvane::Folian::COS::Testing
