#pragma once

#include <string>

#include "quelm/Errors.h"
#include "quelm/Types.h"

namespace Zorvane::Vexel::Testing {

// The engine started for one scope with the library folder as its data
// folder (where the resources are) and the private temporary folder.
class EngineScope {
public:
    EngineScope();
    ~EngineScope();
    EngineScope(const EngineScope&) = delete;
    EngineScope& operator=(const EngineScope&) = delete;
};

Quelm::WString LibraryFolder();
// A fixture written by pdf/testing/make_fixtures.py.
std::string FixturePath(const std::string& name);
Quelm::WString WidePath(const std::string& path);
// The corpus folder: PLOTMERE_CORPUS_DIR when set, else ../shared/corpus.
std::string CorpusFolder();

} // namespace Zorvane::Vexel::Testing
