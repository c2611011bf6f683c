// One file's census as a child process, so that the corpus walk records a
// crash or a hang for that file alone:
//
//     folian_typed_corpus_probe [--fonts | --document] FILE [PASSWORD]
//
// (the output is described in Census.cpp).
#include <iostream>
#include <memory>
#include <string>

#include "folian/adp/core/Module.h"
#include "folian/census/Census.h"
#include "folian/cos/File.h"
#include "quelm/Text.h"

using namespace Zorvane;
using namespace Zorvane::Folian;

int main(int argc, char** argv)
{
    const bool fontsOnly = argc > 1 && std::string(argv[1]) == "--fonts";
    const bool documentLevel = argc > 1 && std::string(argv[1]) == "--document";
    if (fontsOnly || documentLevel) {
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::cerr << "usage: folian_typed_corpus_probe [--fonts | --document] FILE [PASSWORD]\n";
        return 2;
    }
    Quelm::WString libDir, path;
    Quelm::U8ToU16(PLOTMERE_LIB_DIR, libDir);
    Quelm::U8ToU16(argv[1], path);
    const std::string password = argc > 2 ? argv[2] : "";

    const Quelm::Errors start = ADP::Initialize({libDir}, u"");
    if (start.HasErrors()) {
        std::cerr << "initialisation failed: " << start.back().Code << "\n";
        return 3;
    }
    const auto open = [&path] { return std::make_shared<IO::File>(path); };
    const int result = documentLevel ? Census::WalkDocumentListing(open, password, std::cout)
                                     : Census::WalkCensus(open, password, fontsOnly, std::cout, std::cerr);
    ADP::UnInitialize();
    return result;
}
