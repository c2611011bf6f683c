#pragma once

#include <cstdint>
#include <string>

#include "quelm/Types.h"

namespace Zorvane::Tarsk::Testing {

// A file written by testing/make_fixtures.py.
std::string Fixture(const std::string& name);
// UTF-8 to the exports' UTF-16.
std::u16string Wide(const std::string& text);
// The corpus folder: PLOTMERE_CORPUS_DIR when set, else ../shared/corpus.
std::string CorpusFolder();

// Brings the library's count back to 0 (PlotmereUnInitialize until it says
// it is not initialised), so that each test starts from a stopped library.
void StopLibrary();

// The library started for one scope, the double installed; stopped again
// whatever the test did.
class LibraryScope {
public:
    LibraryScope();
    ~LibraryScope();
    LibraryScope(const LibraryScope&) = delete;
    LibraryScope& operator=(const LibraryScope&) = delete;
    int InitResult() const { return init_; }

private:
    int init_;
};

// PlotmereOpen of a fixture; fails the test on a non-zero code.
std::uint32_t OpenFixture(const std::string& name, const char* password = nullptr);

} // namespace Zorvane::Tarsk::Testing
