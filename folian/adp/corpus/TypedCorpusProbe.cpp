// Opens one PDF through the typed document and walks it: the low-level walk
// of every object and stream on its file document, then every object loaded
// through a handle (streams decoded, bulky objects evicted as they pile up).
// Prints one result line, so that the corpus walk can run each file in a
// child process of its own and record a crash or a hang for that file alone.
//
//     folian_typed_corpus_probe FILE [PASSWORD]
//
// Output (tab-separated, one line): the low-level columns (CorpusWalk.h),
// then objects loaded through the typed document and those that failed,
// then the image XObjects reachable from the pages and those that failed.

#include <iostream>
#include <string>
#include <vector>

#include "folian/adp/Base.h"
#include "folian/adp/Document.h"
#include "folian/adp/Module.h"
#include "folian/adp/corpus/ImageWalk.h"
#include "folian/cos/Document.h"
#include "folian/cos/File.h"
#include "folian/cos/Object.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "folian/filters/corpus/CorpusWalk.h"
#include "quelm/Text.h"

using namespace Zorvane;
using namespace Zorvane::Folian;

namespace {

struct TypedResult {
    long Objects = 0, Failed = 0;
};

void WalkTyped(ADP::Document& document, TypedResult& r)
{
    std::vector<COS::ObjID> ids;
    document.GetFileDocument().GetIndirectObjectIDs(ids);
    for (const COS::ObjID& id : ids) {
        ADP::SwapablePtr<ADP::Stub> handle(&document, COS::MakeReference(id));
        try {
            (void)handle->object;
            ++r.Objects;
        } catch (const Quelm::Errors&) {
            ++r.Failed;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: folian_typed_corpus_probe FILE [PASSWORD]\n";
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
    COS::Testing::WalkResult low;
    TypedResult typed;
    ADP::Testing::ImageWalk images;
    try {
        // The engine always hands a handler over, whatever the file.
        auto handler = std::make_shared<COS::StandardSecurityHandler>(password);
        ADP::Document document(std::make_shared<IO::File>(path), handler, nullptr);
        COS::Testing::WalkDocument(document.GetFileDocument(), low);
        WalkTyped(document, typed);
        // The walk above holds every record as a stub; the images are
        // built as images in a document of their own.
        ADP::Document imageDocument(std::make_shared<IO::File>(path), handler, nullptr);
        ADP::Testing::WalkImages(imageDocument, images);
    } catch (const Quelm::Errors& errors) {
        low = COS::Testing::WalkResult();
        typed = TypedResult();
        images = ADP::Testing::ImageWalk();
        low.Outcome = "error";
        COS::Testing::RecordError(low, errors, "open");
    } catch (const std::exception& e) {
        low = COS::Testing::WalkResult();
        typed = TypedResult();
        images = ADP::Testing::ImageWalk();
        low.Outcome = "error";
        low.Code = "std::exception";
        low.Note = e.what();
    }
    std::cout << COS::Testing::FormatResult(low) << '\t' << typed.Objects << '\t' << typed.Failed;
    // Image columns.
    std::cout << '\t' << images.Images << '\t' << images.Errors;
    std::cout << std::endl;
    ADP::UnInitialize();
    return 0;
}
