// One file's census as a child process, so that the corpus walk records a
// crash or a hang for that file alone:
//
//     folian_typed_corpus_probe [--fonts | --document | --interactive] FILE [PASSWORD]
//
// (the output is described in Census.cpp; --interactive prints a line per
// annotation, widget and action, described in AnnotationWalk.cpp).
#include <iostream>
#include <memory>
#include <string>

#include "folian/adp/core/Document.h"
#include "folian/adp/core/Module.h"
#include "folian/adp/corpus/AnnotationWalk.h"
#include "folian/census/Census.h"
#include "folian/cos/File.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "quelm/Text.h"

using namespace Zorvane;
using namespace Zorvane::Folian;

// Exit codes: 2 for a missing file argument, 3 when initialisation fails, 0 after an interactive
// walk, otherwise what the census function returned.
int main(int argc, char** argv)
{
    const bool fontsOnly = argc > 1 && std::string(argv[1]) == "--fonts";
    const bool documentLevel = argc > 1 && std::string(argv[1]) == "--document";
    const bool interactive = argc > 1 && std::string(argv[1]) == "--interactive";
    // Shifts the option away so that the file is argv[1] in every mode: "--fonts a.pdf pw" goes
    // from argc 4 to 3, with the password at argv[2]. An option without a file leaves argc 1 and
    // ends in the usage text.
    if (fontsOnly || documentLevel || interactive) {
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::cerr << "usage: folian_typed_corpus_probe [--fonts | --document | --interactive] FILE [PASSWORD]\n";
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
    // The document and the walk live inside the try block, so both are destroyed before
    // UnInitialize, even when an error is raised.
    if (interactive) {
        try {
            ADP::Document document(std::make_shared<IO::File>(path),
                                   std::make_shared<COS::StandardSecurityHandler>(password), nullptr);
            ADP::Testing::AnnotationWalk walk;
            walk.KeepLines = true;
            ADP::Testing::WalkAnnotations(document, walk);
            for (const std::string& line : walk.Lines)
                std::cout << line << '\n';
            for (const std::string& failure : walk.Failures)
                std::cout << "failure\t" << failure << '\n';
        } catch (const Quelm::Errors& errors) {
            // Errors become output lines and the exit code stays 0, so a caller has to read the
            // output to notice them.
            for (const Quelm::Error& error : errors)
                std::cout << "error\t" << error.Code << '\t' << error.Function << '\t' << error.Line << '\n';
        }
        ADP::UnInitialize();
        return 0;
    }
    // Holds `path` by reference, which outlives both calls below; each call of the lambda makes a
    // new File.
    const auto open = [&path] { return std::make_shared<IO::File>(path); };
    // The result is kept in a variable so that UnInitialize runs before the return.
    const int result = documentLevel ? Census::WalkDocumentListing(open, password, std::cout)
                                     : Census::WalkCensus(open, password, fontsOnly, std::cout, std::cerr);
    ADP::UnInitialize();
    return result;
}
