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
// then the image XObjects reachable from the pages and those that failed,
// then the painting resources (see PaintWalk), then the pages reached from
// the catalog and whether that failed.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "folian/adp/Base.h"
#include "folian/adp/Document.h"
#include "folian/adp/Module.h"
#include "folian/adp/corpus/ImageWalk.h"
#include "folian/adp/Dictionary_Catalog.h"
#include "folian/adp/Dictionary_GraphicsStateParameter.h"
#include "folian/adp/Dictionary_PageTreeNode.h"
#include "folian/adp/Dictionary_Pattern_Type2.h"
#include "folian/adp/Readers.h"
#include "folian/adp/Shading.h"
#include "folian/adp/Stream_Pattern_Type1.h"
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

// ---- Painting resources -------------------------------------------------
// Every graphics state, pattern and shading reachable from the pages'
// resources (forms, tiling patterns' own resources and soft-mask groups
// included), reached through the low-level objects and built through the
// typed classes; each is written back and read again, and a failure to
// build, a write that throws or a second write that differs counts in
// paint_errors. With PLOTMERE_PAINT_IDS set, one line per indirect shading
// or pattern goes to stderr: "paint N S<type>" or "paint N P<kind>", and
// "paint N M <hash>" for a mesh shading's data.

// Pages: the leaves of the page tree reached from the typed catalog, and
// whether reaching them failed (1, with the error code in the note).
struct PagesResult {
    std::size_t Pages = 0;
    int Errors = 0;
};

void WalkPages(ADP::Document& document, PagesResult& r)
{
    try {
        ADP::SwapablePtr<ADP::Dictionary_Catalog> catalog = document.GetCatalog();
        r.Pages = ADP::CollectPages(catalog->Pages).size();
    } catch (const Quelm::Errors&) {
        r.Pages = 0;
        r.Errors = 1;
    }
}

struct PaintResult {
    long Shadings = 0, Patterns = 0, GStates = 0, Errors = 0;
};

class PaintWalk {
public:
    PaintWalk(ADP::Document& document, PaintResult& result)
        : document_(document), r_(result), ids_(std::getenv("PLOTMERE_PAINT_IDS") != nullptr)
    {
    }

    void Run()
    {
        const COS::ObjID root = document_.GetFileDocument().GetRootID();
        if (!root.IsValid())
            return;
        const COS::ObjectPtr catalog = Resolve(COS::MakeReference(root));
        if (catalog && catalog->IsDictionary())
            PageNode(catalog->Entries.Get("Pages"), 0);
    }

private:
    static constexpr int kDepth = 64;

    COS::ObjectPtr Resolve(const COS::ObjectPtr& object)
    {
        try {
            return ADP::ResolveObject(&document_, object, false);
        } catch (const Quelm::Errors&) {
            return nullptr;
        }
    }

    // True the first time an indirect object is met.
    bool First(const COS::ObjectPtr& object)
    {
        return !object || !object->IsReference() || visited_.insert(object->ID).second;
    }

    void PageNode(const COS::ObjectPtr& value, int depth)
    {
        if (depth > kDepth || !First(value))
            return;
        const COS::ObjectPtr node = Resolve(value);
        if (!node || !node->IsDictionary())
            return;
        Resources(node->Entries.Get("Resources"), depth);
        if (const COS::ObjectPtr kids = Resolve(node->Entries.Get("Kids")); kids && kids->IsArray()) {
            for (const COS::ObjectPtr& kid : kids->Elements)
                PageNode(kid, depth + 1);
        }
    }

    void Resources(const COS::ObjectPtr& value, int depth)
    {
        if (depth > kDepth || !First(value))
            return;
        const COS::ObjectPtr resources = Resolve(value);
        if (!resources || !resources->IsDictionary())
            return;
        ForEach(resources, "ExtGState", [&](const COS::ObjectPtr& entry) {
            using T = ADP::Dictionary_GraphicsStateParameter;
            ADP::SwapablePtr<T> handle(&document_, entry);
            if (!handle)
                return;
            ++r_.GStates;
            if (const T* state = Built(handle)) {
                RoundTrip<T>(*state);
                SoftMask(state->SMaskDictionary, depth);
            }
        });
        ForEach(resources, "Pattern", [&](const COS::ObjectPtr& entry) {
            ADP::SwapablePtr<ADP::Stream_Pattern_Type1> tiling(&document_, entry);
            if (tiling) {
                ++r_.Patterns;
                Id(entry, "P1");
                if (Built(tiling)) {
                    RoundTrip<ADP::Stream_Pattern_Type1>(*tiling.operator->());
                    if (const COS::ObjectPtr stream = Resolve(entry))
                        Resources(stream->Entries.Get("Resources"), depth + 1);
                }
                return;
            }
            ADP::SwapablePtr<ADP::Dictionary_Pattern_Type2> shading(&document_, entry);
            if (!shading)
                return;
            ++r_.Patterns;
            Id(entry, "P2");
            if (const ADP::Dictionary_Pattern_Type2* pattern = Built(shading)) {
                RoundTrip<ADP::Dictionary_Pattern_Type2>(*pattern);
                ShadingOf(pattern->Shading, entry ? Resolve(entry) : nullptr);
                if (pattern->ExtGState && Built(pattern->ExtGState))
                    SoftMask(pattern->ExtGState->SMaskDictionary, depth);
            }
        });
        ForEach(resources, "Shading", [&](const COS::ObjectPtr& entry) {
            ADP::SwapablePtr<ADP::Shading> handle(&document_, entry, false);
            if (!handle)
                return;
            ++r_.Shadings;
            if (const ADP::Shading* shading = Built(handle)) {
                ShadingId(entry, *shading);
                RoundTrip<ADP::Shading>(*shading);
            }
        });
        ForEach(resources, "XObject", [&](const COS::ObjectPtr& entry) {
            const COS::ObjectPtr form = Resolve(entry);
            if (form && form->IsStream())
                Resources(form->Entries.Get("Resources"), depth + 1);
        });
    }

    // A shading pattern's shading counts among the shadings.
    void ShadingOf(const ADP::SwapablePtr<ADP::Shading>& handle, const COS::ObjectPtr& pattern)
    {
        if (!handle || !pattern || !pattern->IsDictionary())
            return;
        const COS::ObjectPtr entry = pattern->Entries.Get("Shading");
        if (!entry || !First(entry))
            return;
        ++r_.Shadings;
        if (const ADP::Shading* shading = Built(handle)) {
            ShadingId(entry, *shading);
            RoundTrip<ADP::Shading>(*shading);
        }
    }

    void SoftMask(const ADP::SwapablePtr<ADP::Dictionary_SoftMask>& handle, int depth)
    {
        if (!handle)
            return;
        const ADP::Dictionary_SoftMask* mask = Built(handle);
        if (!mask)
            return;
        RoundTrip<ADP::Dictionary_SoftMask>(*mask);
        if (mask->G && mask->G.IsIndirect()) {
            const COS::ObjectPtr group = Resolve(COS::MakeReference(mask->G.GetObjID()));
            if (group && group->IsStream())
                Resources(group->Entries.Get("Resources"), depth + 1);
        }
    }

    template <class F>
    void ForEach(const COS::ObjectPtr& resources, const char* key, F&& f)
    {
        const COS::ObjectPtr map = Resolve(resources->Entries.Get(key));
        if (!map || !map->IsDictionary())
            return;
        for (const COS::Dictionary::Entry& entry : map->Entries) {
            // Each indirect object counts once, however many maps name it.
            if (!entry.Value || !First(entry.Value))
                continue;
            // A factory that builds a direct value may fail in its class.
            try {
                f(entry.Value);
            } catch (const Quelm::Errors&) {
                ++r_.Errors;
            }
        }
    }

    void Id(const COS::ObjectPtr& entry, const char* kind)
    {
        if (ids_ && entry && entry->IsReference())
            std::cerr << "paint " << entry->ID.Number << " " << kind << "\n";
    }

    // Mesh data as a hash (FNV-1a 64), to compare with another reader's.
    void ShadingId(const COS::ObjectPtr& entry, const ADP::Shading& shading)
    {
        if (!ids_ || !entry || !entry->IsReference())
            return;
        std::cerr << "paint " << entry->ID.Number << " S" << shading.ShadingType << "\n";
        if (!shading.IsMesh())
            return;
        std::uint64_t hash = 0xcbf29ce484222325ull;
        for (unsigned char c : shading.data)
            hash = (hash ^ c) * 0x100000001b3ull;
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
        std::cerr << "paint " << entry->ID.Number << " M " << text << "\n";
    }

    template <class T>
    const T* Built(const ADP::SwapablePtr<T>& handle)
    {
        try {
            return handle.operator->();
        } catch (const Quelm::Errors&) {
        } catch (const std::bad_cast&) {
            // One record reached as two classes.
        }
        ++r_.Errors;
        return nullptr;
    }

    template <class T>
    void RoundTrip(const T& object)
    {
        try {
            const COS::ObjectPtr written = object.SaveSerialize();
            const T again(&document_, written);
            if (!(*again.SaveSerialize() == *written))
                ++r_.Errors;
        } catch (const Quelm::Errors&) {
            ++r_.Errors;
        }
    }

    ADP::Document& document_;
    PaintResult& r_;
    const bool ids_;
    std::set<COS::ObjID> visited_;
};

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
    PaintResult paint;
    PagesResult pages;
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
        // A document of its own: the walk above holds every record as a stub.
        ADP::Document painting(std::make_shared<IO::File>(path),
                               std::make_shared<COS::StandardSecurityHandler>(password), nullptr);
        PaintWalk(painting, paint).Run();
        // Pages, in a document of their own too.
        ADP::Document paged(std::make_shared<IO::File>(path), handler, nullptr);
        WalkPages(paged, pages);
    } catch (const Quelm::Errors& errors) {
        low = COS::Testing::WalkResult();
        typed = TypedResult();
        images = ADP::Testing::ImageWalk();
        paint = PaintResult();
        pages = PagesResult();
        low.Outcome = "error";
        COS::Testing::RecordError(low, errors, "open");
    } catch (const std::exception& e) {
        low = COS::Testing::WalkResult();
        typed = TypedResult();
        images = ADP::Testing::ImageWalk();
        paint = PaintResult();
        pages = PagesResult();
        low.Outcome = "error";
        low.Code = "std::exception";
        low.Note = e.what();
    }
    std::cout << COS::Testing::FormatResult(low) << '\t' << typed.Objects << '\t' << typed.Failed;
    // Image columns.
    std::cout << '\t' << images.Images << '\t' << images.Errors;
    // Painting-resource columns.
    std::cout << '\t' << paint.Shadings << '\t' << paint.Patterns << '\t' << paint.GStates << '\t' << paint.Errors;
    // Page columns.
    std::cout << '\t' << pages.Pages << '\t' << pages.Errors;
    std::cout << std::endl;
    ADP::UnInitialize();
    return 0;
}
