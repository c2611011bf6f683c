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
// then the content columns: typed operators parsed from every page's
// content and the pages whose content failed to parse.

#include <iostream>
#include <string>
#include <vector>

#include <set>

#include "folian/adp/Base.h"
#include "folian/adp/ContentStream.h"
#include "folian/cos/StringBuffer.h"
#include "folian/adp/Document.h"
#include "folian/adp/Module.h"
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

// ---- content operators: columns operators, content_errors ----
// Pages are reached through low-level objects: Kids walked from the
// catalog's Pages with a visited set, each page's Contents (one stream or an
// array) decoded and joined with one space, then parsed.

struct ContentColumns {
    long Operators = 0, Errors = 0;
};

COS::ObjectPtr ResolveLow(COS::Document& file, const COS::ObjectPtr& object)
{
    if (object && object->IsReference())
        return file.ReadIndirectObjectByID(object->ID);
    return object;
}

std::string DecodedData(COS::Document& file, const COS::ObjectPtr& object)
{
    const COS::ObjectPtr stream = ResolveLow(file, object);
    if (!stream || !stream->IsStream())
        return {};
    COS::Object copy(*stream);
    file.DecodeIndirectObject(copy);
    return copy.Text;
}

void CollectPages(COS::Document& file, const COS::ObjectPtr& node, std::set<COS::ObjID>& visited, int depth,
                  std::vector<COS::ObjectPtr>& pages)
{
    if (depth > 64 || !node)
        return;
    if (node->IsReference() && !visited.insert(node->ID).second)
        return;
    const COS::ObjectPtr dictionary = ResolveLow(file, node);
    if (!dictionary || !dictionary->IsDictionary())
        return;
    const COS::ObjectPtr kids = ResolveLow(file, dictionary->Entries.Get("Kids"));
    if (!kids || !kids->IsArray()) {
        pages.push_back(dictionary);
        return;
    }
    for (const COS::ObjectPtr& kid : kids->Elements)
        CollectPages(file, kid, visited, depth + 1, pages);
}

void WalkContents(COS::Document& file, ContentColumns& r)
{
    const COS::ObjectPtr catalog = file.ReadIndirectObjectByID(file.GetRootID());
    if (!catalog || !catalog->IsDictionary())
        return;
    std::vector<COS::ObjectPtr> pages;
    std::set<COS::ObjID> visited;
    CollectPages(file, catalog->Entries.Get("Pages"), visited, 0, pages);
    for (const COS::ObjectPtr& page : pages) {
        ADP::Content::Operators list;
        try {
            const COS::ObjectPtr contents = ResolveLow(file, page->Entries.Get("Contents"));
            std::string data;
            if (contents && contents->IsArray()) {
                for (const COS::ObjectPtr& part : contents->Elements) {
                    if (!data.empty())
                        data += ' ';
                    data += DecodedData(file, part);
                }
            } else if (contents) {
                data = DecodedData(file, page->Entries.Get("Contents"));
            }
            if (!data.empty())
                ADP::Content::ParseContentStream(std::make_shared<IO::ConstStringBuffer>(&data),
                                                 file.GetMinorVersion(), list);
        } catch (const Quelm::Errors&) {
            ++r.Errors;
        }
        r.Operators += static_cast<long>(list.size());
    }
}
// ---- end of content operators ----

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
    ContentColumns content;
    try {
        // The engine always hands a handler over, whatever the file.
        auto handler = std::make_shared<COS::StandardSecurityHandler>(password);
        ADP::Document document(std::make_shared<IO::File>(path), handler, nullptr);
        COS::Testing::WalkDocument(document.GetFileDocument(), low);
        WalkTyped(document, typed);
        WalkContents(document.GetFileDocument(), content);
    } catch (const Quelm::Errors& errors) {
        low = COS::Testing::WalkResult();
        typed = TypedResult();
        content = ContentColumns();
        low.Outcome = "error";
        COS::Testing::RecordError(low, errors, "open");
    } catch (const std::exception& e) {
        low = COS::Testing::WalkResult();
        typed = TypedResult();
        content = ContentColumns();
        low.Outcome = "error";
        low.Code = "std::exception";
        low.Note = e.what();
    }
    std::cout << COS::Testing::FormatResult(low) << '\t' << typed.Objects << '\t' << typed.Failed << '\t'
              << content.Operators << '\t' << content.Errors << std::endl;
    ADP::UnInitialize();
    return 0;
}
