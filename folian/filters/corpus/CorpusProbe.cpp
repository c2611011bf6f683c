// Opens one PDF through the document layer and walks it: reads every
// indirect object and decodes every stream whose filters are built. Prints
// one result line, so that the corpus test can run each file in a child
// process of its own and record a crash or a hang for that file alone.
//
//     folian_corpus_probe FILE [PASSWORD]
//
// Output (tab-separated, one line): outcome (ok or error), objects read,
// streams decoded, streams failed, streams failed whose filters qpdf's
// check decodes too, objects that failed to read, the last frame's code,
// its function and line, and a note on the first failure.

#include <iostream>
#include <string>

#include "folian/cos/Document.h"
#include "folian/cos/File.h"
#include "folian/cos/Module.h"
#include "folian/filters/FilterChain.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "folian/filters/corpus/CorpusWalk.h"
#include "quelm/Text.h"

using namespace Zorvane;
using namespace Zorvane::Folian;
using COS::Testing::WalkResult;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: folian_corpus_probe FILE [PASSWORD]\n";
        return 2;
    }
    Quelm::WString libDir, path;
    Quelm::U8ToU16(PLOTMERE_LIB_DIR, libDir);
    Quelm::U8ToU16(argv[1], path);
    const std::string password = argc > 2 ? argv[2] : "";

    WalkResult r;
    Quelm::Errors start = COS::Initialize({libDir}, u"");
    if (!start.HasErrors())
        start = COS::Filter::Initialize();
    if (start.HasErrors()) {
        std::cerr << "initialisation failed: " << start.back().Code << "\n";
        return 3;
    }
    try {
        // The engine always hands a handler over, whatever the file.
        auto handler = std::make_shared<COS::StandardSecurityHandler>(password);
        COS::Document document(std::make_shared<IO::File>(path), handler, nullptr, {true, true, 200, 0});
        COS::Testing::WalkDocument(document, r);
    } catch (const Quelm::Errors& errors) {
        r = WalkResult();
        r.Outcome = "error";
        COS::Testing::RecordError(r, errors, "open");
    } catch (const std::exception& e) {
        r = WalkResult();
        r.Outcome = "error";
        r.Code = "std::exception";
        r.Note = e.what();
    }
    std::cout << COS::Testing::FormatResult(r) << std::endl;
    COS::Filter::UnInitialize();
    COS::UnInitialize();
    return 0;
}
