// The census of one PDF: opens it through the typed document and walks it: the low-level walk
// of every object and stream on its file document, then every object loaded
// through a handle (streams decoded, bulky objects evicted as they pile up).
// Prints one result line, so that the corpus walk can run each file in a
// child process of its own and record a crash or a hang for that file alone.
//
//     folian_typed_corpus_probe FILE [PASSWORD]
//
// Output (tab-separated, one line): the low-level columns (CorpusWalk.h),
// then objects loaded through the typed document and those that failed,
// then the fonts reachable from the pages' resources and those that failed
// to build, then the painting resources (see PaintWalk), then the image
// XObjects reachable from the pages and those that failed, and so on for
// each layer as named cells (the CMaps of those fonts among them; the
// interactive and media leaves with the embedded files and signatures, the
// first pages rendered).
//
// On pdfjs/scan-bad.pdf (one 2550 x 3300 RGB JPEG, 25 MB decoded), beside
// folian_corpus_probe, CPU time and peak memory with /usr/bin/time, median
// of five alternating runs (8-core machine, quiet), 2026-12-16: 0.22 s and
// 39.6 MB against 0.11 s and 30.5 MB. The first figures, before type checks
// read dictionaries only: 1.82 s and 131 MB against 0.50 s and 55 MB, seven
// decodes against one. This probe is the census of every layer now: on a
// file of one empty page it alone takes 0.03 s and 13.1 MB against 0.01 s
// and 5.6 MB (the font, CMap and page walks, fontconfig's start), and it
// runs the low-level walk too. Each of its walks decodes the image once;
// two of those decodes touch fresh pages (the low-level walk's block is
// unmapped when it is freed, then the stubs' is new), and the first touch
// of fresh pages is most of a decode's cost. The typed walk beside the
// low-level one, each in a child of one process, is in bench_adp
// (`--peaks`, the row "scan-bad.pdf (walks)").
//
//     folian_typed_corpus_probe --fonts FILE [PASSWORD]
//
// prints one line per reachable font instead: "font", object number, type,
// BaseFont, embedded, ToUnicode, encoding name, font file key, the file's
// first bytes (tab-separated); then lines of stream digests ("data"), CID
// metrics ("w", "w2") and Differences ("diff").

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "folian/census/Census.h"

#include "folian/adp/core/Base.h"
#include "folian/adp/structure/Dictionary_Catalog.h"
#include "folian/adp/structure/Dictionary_PageTreeNode.h"
#include "folian/adp/content/ContentStream.h"
#include "folian/adp/corpus/DocumentWalk.h"
#include "folian/adp/corpus/AnnotationWalk.h"
#include "folian/adp/corpus/ImageWalk.h"
#include "folian/adp/corpus/LeafWalk.h"
#include "folian/adp/corpus/WalkHelpers.h"
#include "folian/adp/fonts/Dictionary_Font.h"
#include "folian/adp/graphics/Dictionary_GraphicsStateParameter.h"
#include "folian/adp/graphics/Dictionary_GroupAttributes.h"
#include "folian/adp/graphics/Dictionary_Pattern_Type2.h"
#include "folian/adp/core/Document.h"
#include "folian/adp/core/Module.h"
#include "folian/adp/core/Readers.h"
#include "folian/adp/graphics/Shading.h"
#include "folian/adp/graphics/Stream_Pattern_Type1.h"
#include "folian/cos/Document.h"
#include "folian/cos/File.h"
#include "folian/cos/Object.h"
#include "folian/cos/StringBuffer.h"
#include "folian/cos/testing/Canon.h"
#include "folian/dal/cmaps/corpus/CMapWalk.h"
#include "folian/dal/document/Document.h"
#include "folian/dal/fonts/objects/corpus/FontObjectWalk.h"
#include "folian/filters/Md5.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "folian/filters/corpus/CorpusWalk.h"
#include "folian/rendering/images/corpus/ImageDraws.h"
#include "folian/rendering/shadings/corpus/ShadingDraws.h"
#include "folian/rendering/testing/PageResources.h"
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

// Fonts: the pages' resources (the page tree walked through low-level
// objects), forms and Type 3 fonts included; every font built through the
// typed classes, with what it holds reached through its handles.

struct FontRecord {
    std::int64_t Number = 0;
    COS::ObjID ID;
    std::string Type, BaseFont, Encoding;
    // The font file key and the first bytes of its data, hex.
    std::string FileKey, Magic;
    bool Embedded = false, Unicode = false;
};

struct FontResult {
    long Fonts = 0, Errors = 0;
    std::vector<FontRecord> Records;
    // Further lines of the font listing: stream data digests, the CID
    // metrics of every CID that W and W2 name, the Differences maps.
    std::vector<std::string> Details;
};

std::string Hex(const std::string& digest)
{
    static const char* const kDigits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : digest) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}

std::string Num(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// Written, read back and written again: the same object, without a raise.
template <class T>
bool WritesBackStably(ADP::Document& document, const T& object)
{
    try {
        const COS::ObjectPtr first = object.SaveSerialize();
        const COS::ObjectPtr second = T(&document, first).SaveSerialize();
        return *first == *second;
    } catch (const Quelm::Errors&) {
        return false;
    }
}

template <class T>
void CheckWriteBack(ADP::Document& document, FontResult& result, const ADP::SwapablePtr<T>& handle, const char* role)
{
    if (handle && !WritesBackStably(document, *handle.operator->()))
        result.Details.push_back(std::string("unstable\t") + std::to_string(handle.GetObjID().Number) + '\t' + role +
                                 "\t-");
}

// Ranges wider than this are left out of the CID listing on both sides.
constexpr std::uint64_t kWidestListedRange = 70000;

template <class Handle>
void StreamDigest(FontResult& result, const char* role, const Handle& handle)
{
    if (handle && handle.IsIndirect())
        result.Details.push_back(std::string("data\t") + std::to_string(handle.GetObjID().Number) + '\t' + role +
                                 '\t' + Hex(COS::Md5Digest(handle.operator->()->data)));
}

void CIDMetrics(FontResult& result, const ADP::SwapablePtr<ADP::Dictionary_CID_Font>& handle)
{
    if (!handle.IsIndirect())
        return;
    const ADP::Dictionary_CID_Font& font = *handle.operator->();
    const std::string number = std::to_string(handle.GetObjID().Number);
    const ADP::CIDRangeIndex<ADP::Dictionary_CID_Font::WItem> w(font.W);
    std::set<std::uint32_t> cids;
    for (const auto& item : font.W) {
        if (item.last >= item.first && std::uint64_t{item.last} - item.first < kWidestListedRange)
            for (std::uint64_t c = item.first; c <= item.last; ++c)
                cids.insert(static_cast<std::uint32_t>(c));
    }
    for (std::uint32_t cid : cids)
        result.Details.push_back("w\t" + number + '\t' + std::to_string(cid) + '\t' + Num(w.Find(cid)->width));
    const ADP::CIDRangeIndex<ADP::Dictionary_CID_Font::W2Item> w2(font.W2);
    cids.clear();
    for (const auto& item : font.W2) {
        if (item.last >= item.first && std::uint64_t{item.last} - item.first < kWidestListedRange)
            for (std::uint64_t c = item.first; c <= item.last; ++c)
                cids.insert(static_cast<std::uint32_t>(c));
    }
    for (std::uint32_t cid : cids) {
        const auto* item = w2.Find(cid);
        result.Details.push_back("w2\t" + number + '\t' + std::to_string(cid) + '\t' + Num(item->w1y) + ' ' +
                                 Num(item->vx) + ' ' + Num(item->vy));
    }
}

std::string FileSubtype(const ADP::SwapablePtr<ADP::Stream_FontFile>& file)
{
    return file && file->Subtype ? file->Subtype->value : std::string();
}

// The type as pdffonts names it: the font's subtype refined by the font file
// key and its Subtype.
std::string FontType(ADP::Dictionary_Font& font, FontRecord& record, FontResult& result)
{
    using Subtype = ADP::Dictionary_Font::Subtype;
    bool& embedded = record.Embedded;
    embedded = false;
    ADP::SwapablePtr<ADP::Dictionary_FontDescriptor> descriptor = font.FontDescriptor;
    bool cid = false, cidType2 = false;
    if (font.subtype == Subtype::Type0) {
        if (font.DescendantFonts.empty())
            return "unknown";
        // Held while what it names loads, which may evict it.
        ADP::Memory::AutoLockPtr lockDescendant(font.DescendantFonts.front());
        ADP::Dictionary_CID_Font* descendant = font.DescendantFonts.front().operator->();
        CIDMetrics(result, font.DescendantFonts.front());
        cid = true;
        cidType2 = descendant->subtype == ADP::Dictionary_CID_Font::Subtype::CIDFontType2;
        descriptor = descendant->FontDescriptor;
        (void)(descendant->CIDSystemInfo ? descendant->CIDSystemInfo->Supplement : 0);
        if (descendant->CIDToGIDMap)
            (void)descendant->CIDToGIDMap->data.size();
    }
    std::string key, fileSubtype;
    if (descriptor) {
        ADP::Memory::AutoLockPtr lockDescriptor(descriptor);
        ADP::Dictionary_FontDescriptor* d = descriptor.operator->();
        for (auto [name, file] : {std::pair{"FontFile", &d->FontFile}, std::pair{"FontFile2", &d->FontFile2},
                                  std::pair{"FontFile3", &d->FontFile3}}) {
            if (file->IsSet()) {
                StreamDigest(result, name, *file);
                if (key.empty()) {
                    key = name;
                    fileSubtype = FileSubtype(*file);
                    record.FileKey = name;
                    record.Magic = Hex((*file)->data.substr(0, 4));
                }
            }
        }
    }
    embedded = !key.empty();
    const bool openType = key == "FontFile3" && fileSubtype == "OpenType";
    if (cid) {
        if (cidType2)
            return openType ? "CID TrueType (OT)" : "CID TrueType";
        if (key == "FontFile3")
            return openType ? "CID Type 0C (OT)" : "CID Type 0C";
        return "CID Type 0";
    }
    switch (font.subtype) {
    case Subtype::Type3:
        return "Type 3";
    case Subtype::TrueType:
        return openType ? "TrueType (OT)" : "TrueType";
    default:
        if (key == "FontFile2")
            return "TrueType";
        if (key == "FontFile3")
            return openType ? "Type 1C (OT)" : "Type 1C";
        return "Type 1";
    }
}

class FontWalker {
public:
    FontWalker(ADP::Document& document, FontResult& result) : document_(document), result_(result) {}

    void Run()
    {
        const COS::ObjID root = document_.GetFileDocument().GetRootID();
        COS::ObjectPtr catalog = Get(COS::MakeReference(root));
        if (catalog && catalog->IsDictionary())
            Node(catalog->Entries.Get("Pages"), 0);
    }

private:
    static constexpr int kDepth = 64;

    COS::ObjectPtr Get(const COS::ObjectPtr& value) { return ADP::Testing::DocumentTarget(document_, value); }

    // Each indirect object once; direct ones by their depth alone.
    bool First(const COS::ObjectPtr& value) { return seen_.First(value); }

    void Node(const COS::ObjectPtr& value, int depth)
    {
        if (depth > kDepth || !First(value))
            return;
        const COS::ObjectPtr node = Get(value);
        if (!node || !node->IsDictionary())
            return;
        Resources(node->Entries.Get("Resources"), depth + 1);
        const COS::ObjectPtr kids = Get(node->Entries.Get("Kids"));
        if (kids && kids->IsArray()) {
            for (const COS::ObjectPtr& kid : kids->Elements)
                Node(kid, depth + 1);
        }
    }

    void Resources(const COS::ObjectPtr& value, int depth)
    {
        if (depth > kDepth || !First(value))
            return;
        const COS::ObjectPtr resources = Get(value);
        if (!resources || !resources->IsDictionary())
            return;
        if (const COS::ObjectPtr fonts = Get(resources->Entries.Get("Font")); fonts && fonts->IsDictionary()) {
            for (const COS::Dictionary::Entry& entry : fonts->Entries)
                Font(entry.Value, depth + 1);
        }
        if (const COS::ObjectPtr xobjects = Get(resources->Entries.Get("XObject"));
            xobjects && xobjects->IsDictionary()) {
            for (const COS::Dictionary::Entry& entry : xobjects->Entries) {
                if (!First(entry.Value))
                    continue;
                const COS::ObjectPtr xobject = Get(entry.Value);
                if (!xobject || !xobject->IsStream())
                    continue;
                const COS::ObjectPtr subtype = Get(xobject->Entries.Get("Subtype"));
                if (subtype && subtype->IsName() && subtype->Text == "Form")
                    Resources(xobject->Entries.Get("Resources"), depth + 1);
            }
        }
    }

    void Font(const COS::ObjectPtr& value, int depth)
    {
        if (!value || !value->IsReference() || !First(value))
            return;
        ++result_.Fonts;
        FontRecord record;
        record.Number = value->ID.Number;
        record.ID = value->ID;
        ADP::SwapablePtr<ADP::Dictionary_Font> handle(&document_, value, false);
        try {
            ADP::Memory::AutoLockPtr lock(handle);
            ADP::Dictionary_Font& font = *handle.operator->();
            record.BaseFont = font.BaseFont;
            record.Type = FontType(font, record, result_);
            using ADP::SubtypeName;
            record.Encoding = font.Encoding;
            if (font.ToUnicode) {
                StreamDigest(result_, "ToUnicode", font.ToUnicode);
                record.Unicode = true;
            }
            StreamDigest(result_, "CMap", font.EncodingCMap);
            if (font.EncodingDictionary && font.EncodingDictionary->Differences) {
                ADP::Memory::AutoLockPtr lockEncoding(font.EncodingDictionary);
                for (const auto& [code, glyph] : font.EncodingDictionary->Differences->Differences)
                    result_.Details.push_back("diff\t" + std::to_string(record.Number) + '\t' + std::to_string(code) +
                                              '\t' + glyph);
            }
            for (const auto& [glyph, proc] : font.CharProcs)
                (void)proc.IsSet();
            if (font.Resources)
                Resources(COS::MakeReference(font.Resources.GetObjID()), depth + 1);
            // Write-back never fails on what was read, and reads back the
            // same; the font's keys as written, for the comparison with the
            // file.
            CheckWriteBack(document_, result_, handle, "Font");
            CheckWriteBack(document_, result_, font.ToUnicode, "ToUnicode");
            CheckWriteBack(document_, result_, font.EncodingCMap, "CMap");
            CheckWriteBack(document_, result_, font.EncodingDictionary, "Encoding");
            CheckWriteBack(document_, result_, font.FontDescriptor, "FontDescriptor");
            if (font.EncodingDictionary) {
                ADP::Memory::AutoLockPtr lockEncoding(font.EncodingDictionary);
                CheckWriteBack(document_, result_, font.EncodingDictionary->Differences, "Differences");
            }
            // Each held while what it names is checked: those loads may evict it.
            for (const auto& descendant : font.DescendantFonts) {
                ADP::Memory::AutoLockPtr lockDescendant(descendant);
                CheckWriteBack(document_, result_, descendant, "CIDFont");
                CheckWriteBack(document_, result_, descendant->FontDescriptor, "FontDescriptor");
                CheckWriteBack(document_, result_, descendant->CIDSystemInfo, "CIDSystemInfo");
            }
            for (const auto* descriptor : {&font.FontDescriptor}) {
                if (*descriptor) {
                    ADP::Memory::AutoLockPtr lockDescriptor(*descriptor);
                    CheckWriteBack(document_, result_, (*descriptor)->FontFile, "FontFile");
                    CheckWriteBack(document_, result_, (*descriptor)->FontFile2, "FontFile2");
                    CheckWriteBack(document_, result_, (*descriptor)->FontFile3, "FontFile3");
                }
            }
            const COS::ObjectPtr written = font.SaveSerialize();
            std::string keys;
            for (const COS::Dictionary::Entry& entry : written->Entries)
                keys += (keys.empty() ? "" : " ") + entry.Key;
            std::string widths;
            for (double width : font.Widths)
                widths += (widths.empty() ? "" : " ") + Num(width);
            result_.Details.push_back("written\t" + std::to_string(record.Number) + '\t' + keys + '\t' +
                                      SubtypeName(font.subtype) + ' ' + std::to_string(font.FirstChar) + ' ' +
                                      std::to_string(font.LastChar) + " [" + widths + "]");
        } catch (const Quelm::Errors&) {
            ++result_.Errors;
            record.Type = "error";
        }
        result_.Records.push_back(record);
    }

    ADP::Document& document_;
    FontResult& result_;
    ADP::Testing::FirstVisits seen_;
};

// ---- Painting resources -------------------------------------------------
// Every graphics state, pattern and shading reachable from the pages'
// resources (forms, tiling patterns' own resources and soft-mask groups
// included), reached through the low-level objects and built through the
// typed classes; each is written back and read again, and a failure to
// build, a write that throws or a second write that differs counts in
// paint_errors. With PLOTMERE_PAINT_IDS set, one line per indirect shading
// or pattern goes to stderr: "paint N S<type>" or "paint N P<kind>", and
// "paint N M <hash>" for a mesh shading's data, "paint N G KEY VALUE" for
// each written entry of a graphics state (canonical text, Canon.h).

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
    bool First(const COS::ObjectPtr& object) { return visited_.First(object); }

    void PageNode(const COS::ObjectPtr& value, int depth)
    {
        if (depth > kDepth || !First(value))
            return;
        const COS::ObjectPtr node = Resolve(value);
        if (!node || !node->IsDictionary())
            return;
        Group(node->Entries.Get("Group"));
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
            // Held while what it names loads, which may evict it.
            ADP::Memory::AutoLockPtr lock(handle);
            if (const T* state = Built(handle)) {
                StateId(entry, *state);
                RoundTrip<T>(*state);
                SoftMask(state->SMaskDictionary, depth);
                if (state->HTHalftone)
                    if (const ADP::Halftone* halftone = Built(state->HTHalftone))
                        RoundTrip<ADP::Halftone>(*halftone);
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
            ADP::Memory::AutoLockPtr lock(shading);
            if (const ADP::Dictionary_Pattern_Type2* pattern = Built(shading)) {
                RoundTrip<ADP::Dictionary_Pattern_Type2>(*pattern);
                ShadingOf(pattern->Shading, entry ? Resolve(entry) : nullptr);
                ADP::Memory::AutoLockPtr lockState(pattern->ExtGState);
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
            if (form && form->IsStream()) {
                Group(form->Entries.Get("Group"));
                Resources(form->Entries.Get("Resources"), depth + 1);
            }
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

    // Transparency groups of pages and forms: built and round-tripped only.
    void Group(const COS::ObjectPtr& value)
    {
        if (!value || !First(value))
            return;
        try {
            ADP::SwapablePtr<ADP::Dictionary_GroupAttributes> handle(&document_, value);
            if (handle)
                if (const ADP::Dictionary_GroupAttributes* group = Built(handle))
                    RoundTrip<ADP::Dictionary_GroupAttributes>(*group);
        } catch (const Quelm::Errors&) {
            ++r_.Errors;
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

    // The written entries of a graphics state, one line per key.
    void StateId(const COS::ObjectPtr& entry, const ADP::Dictionary_GraphicsStateParameter& state)
    {
        if (!ids_ || !entry || !entry->IsReference())
            return;
        try {
            const COS::ObjectPtr written = state.SaveSerialize();
            for (const COS::Dictionary::Entry& e : written->Entries) {
                std::cerr << "paint " << entry->ID.Number << " G " << COS::Testing::Esc(e.Key) << " "
                          << COS::Testing::Canon(*e.Value) << "\n";
            }
        } catch (const Quelm::Errors&) {
        }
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
    ADP::Testing::FirstVisits visited_;
};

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

// Pages: the page list of the access-layer document (the page tree's leaves
// in order), and whether opening it failed (1).
struct PagesResult {
    std::size_t Pages = 0;
    int Errors = 0;
};

void WalkPages(const Census::StreamFactory& open, const std::shared_ptr<COS::SecurityHandler>& handler,
               PagesResult& r)
{
    try {
        const DAL::Document document(open(), handler, DAL::DocumentSettings{});
        r.Pages = document.GetCore()->GetPages().size();
    } catch (const Quelm::Errors&) {
        r.Pages = 0;
        r.Errors = 1;
    }
}

// Renders: the first kRenderedPages pages through the renderer core, in gray
// at kRenderDpi; render_ok the pages drawn whole, render_errors those whose
// render raised. A page that reaches painting not built yet (the stand-ins
// raise "Folian::ERR_NOT_IMPLEMENTED") counts as neither.
constexpr std::size_t kRenderedPages = 20;
constexpr double kRenderDpi = 18;

struct RenderResult {
    long Ok = 0, Errors = 0;
    std::vector<std::string> Notes;
};

void WalkRenders(const Census::StreamFactory& open, const std::shared_ptr<COS::SecurityHandler>& handler,
                 RenderResult& r)
{
    std::shared_ptr<DAL::Document> document;
    try {
        document = std::make_shared<DAL::Document>(open(), handler, DAL::DocumentSettings{});
    } catch (const Quelm::Errors&) {
        return; // page_errors has it
    }
    // One thread: the walk is judged by CPU time, and idle OpenMP workers
    // spin between the many small conversions of a page.
    document->GetCore()->GetColors().SetThreadCount(1);
    const auto& leaves = document->GetCore()->GetPageLeaves();
    for (std::size_t i = 0; i < leaves.size() && i < kRenderedPages; ++i) {
        DAL::Rendering::Testing::PageRaster page;
        try {
            DAL::Rendering::Testing::RenderLeaf(document->GetCore(), leaves[i], kRenderDpi, 1, page);
            ++r.Ok;
        } catch (const Quelm::Errors& errors) {
            if (!errors.empty() && std::string(errors.back().Code) == "Folian::ERR_NOT_IMPLEMENTED")
                continue;
            ++r.Errors;
            if (!errors.empty())
                r.Notes.push_back("page " + std::to_string(i + 1) + ": " + std::string(errors.back().Code) + " " +
                                  errors.back().Function + " " + std::to_string(errors.back().Line));
        }
    }
}

} // namespace

namespace Zorvane::Folian::Census {

int WalkCensus(const StreamFactory& open, const std::string& password, bool fontsOnly, std::ostream& out,
               std::ostream& notes)
{
    COS::Testing::WalkResult low;
    TypedResult typed;
    FontResult fonts;
    PaintResult paint;
    ADP::Testing::ImageWalk images;
    DAL::Rendering::Testing::ImageDrawWalk draws;
    DAL::Rendering::Testing::ShadingDrawWalk shadingDraws;
    ContentColumns content;
    PagesResult pages;
    DAL::Testing::CMapWalk cmaps;
    DAL::Testing::FontObjectWalk fontObjects;
    ADP::Testing::LeafWalk leaves;
    RenderResult renders;
    ADP::Testing::DocumentWalk documentLevel;
    ADP::Testing::AnnotationWalk annotations;
    try {
        // The engine always hands a handler over, whatever the file.
        auto handler = std::make_shared<COS::StandardSecurityHandler>(password);
        ADP::Document document(open(), handler, nullptr);
        if (!fontsOnly) {
            COS::Testing::WalkDocument(document.GetFileDocument(), low);
            WalkContents(document.GetFileDocument(), content);
            // Every record loaded as a stub, in a document of its own that
            // goes with the walk: what its stubs hold is not kept while the
            // later walks decode again.
            {
                ADP::Document stubs(open(), handler, nullptr);
                WalkTyped(stubs, typed);
            }
            // The fonts are built in a document of their own.
            ADP::Document fontDocument(open(),
                                       std::make_shared<COS::StandardSecurityHandler>(password), nullptr);
            FontWalker(fontDocument, fonts).Run();
            // The CMaps of those fonts, through the fonts' own document.
            std::vector<COS::ObjID> fontIds;
            for (const FontRecord& record : fonts.Records)
                fontIds.push_back(record.ID);
            DAL::Testing::WalkCMaps(fontDocument, fontIds, cmaps);
            // Their font objects, in a document of their own.
            ADP::Document objectDocument(open(),
                                         std::make_shared<COS::StandardSecurityHandler>(password), nullptr);
            DAL::Testing::WalkFontObjects(objectDocument, fontIds, fontObjects);
            ADP::Document painting(open(),
                                   std::make_shared<COS::StandardSecurityHandler>(password), nullptr);
            PaintWalk(painting, paint).Run();
            ADP::Document imageDocument(open(), handler, nullptr);
            ADP::Testing::WalkImages(imageDocument, images);
            // Each image drawn 1:1, in a document of its own.
            {
                std::vector<COS::ObjID> found;
                for (const auto& image : images.Found)
                    found.push_back(image.first);
                ADP::Document drawing(open(), handler, nullptr);
                DAL::Rendering::Testing::WalkImageDraws(drawing, found, draws);
            }
            // Each shading drawn alone, in a document of its own.
            DAL::Rendering::Testing::WalkShadingDraws(open(), handler, shadingDraws);
            // Pages through the access layer, in a document of their own.
            WalkPages(open, handler, pages);
            // The pages rendered, in a document of their own.
            WalkRenders(open, handler, renders);
            // The interactive and media leaves, each record built as its class.
            ADP::Document leafDocument(open(), handler, nullptr);
            ADP::Testing::WalkLeaves(leafDocument, leaves);
            // The document-level trees, through the typed catalog.
            ADP::Document levelDocument(open(), handler, nullptr);
            ADP::Testing::WalkDocumentLevel(levelDocument, documentLevel);
            // Annotations, widgets, actions and destinations from the pages.
            ADP::Document annotationDocument(open(), handler, nullptr);
            ADP::Testing::WalkAnnotations(annotationDocument, annotations);
        } else {
            FontWalker(document, fonts).Run();
        }
    } catch (const Quelm::Errors& errors) {
        low = COS::Testing::WalkResult();
        typed = TypedResult();
        fonts = FontResult();
        paint = PaintResult();
        images = ADP::Testing::ImageWalk();
        draws = DAL::Rendering::Testing::ImageDrawWalk();
        shadingDraws = DAL::Rendering::Testing::ShadingDrawWalk();
        content = ContentColumns();
        pages = PagesResult();
        cmaps = DAL::Testing::CMapWalk();
        fontObjects = DAL::Testing::FontObjectWalk();
        leaves = ADP::Testing::LeafWalk();
        renders = RenderResult();
        documentLevel = ADP::Testing::DocumentWalk();
        annotations = ADP::Testing::AnnotationWalk();
        low.Outcome = "error";
        COS::Testing::RecordError(low, errors, "open");
    } catch (const std::exception& e) {
        low = COS::Testing::WalkResult();
        typed = TypedResult();
        fonts = FontResult();
        paint = PaintResult();
        images = ADP::Testing::ImageWalk();
        draws = DAL::Rendering::Testing::ImageDrawWalk();
        shadingDraws = DAL::Rendering::Testing::ShadingDrawWalk();
        content = ContentColumns();
        pages = PagesResult();
        cmaps = DAL::Testing::CMapWalk();
        fontObjects = DAL::Testing::FontObjectWalk();
        leaves = ADP::Testing::LeafWalk();
        renders = RenderResult();
        documentLevel = ADP::Testing::DocumentWalk();
        annotations = ADP::Testing::AnnotationWalk();
        low.Outcome = "error";
        low.Code = "std::exception";
        low.Note = e.what();
    }
    if (fontsOnly) {
        for (const FontRecord& r : fonts.Records)
            out << "font\t" << r.Number << '\t' << r.Type << '\t' << r.BaseFont << '\t'
                      << (r.Embedded ? "yes" : "no") << '\t' << (r.Unicode ? "yes" : "no") << '\t' << r.Encoding << '\t' << r.FileKey << '\t' << r.Magic
                      << '\n';
        for (const std::string& line : fonts.Details)
            out << line << '\n';
        out.flush();
        return low.Outcome == "error" ? 1 : 0;
    }
    // The low-level fields first, then each layer's counts as named cells.
    out << COS::Testing::FormatResult(low);
    const auto column = [&out](const char* name, long value) { out << '\t' << name << '=' << value; };
    column("typed_objects", typed.Objects);
    column("typed_failed", typed.Failed);
    column("fonts", fonts.Fonts);
    column("font_errors", fonts.Errors);
    column("shadings", paint.Shadings);
    column("patterns", paint.Patterns);
    column("gstates", paint.GStates);
    column("paint_errors", paint.Errors);
    column("images", images.Images);
    column("image_errors", images.Errors);
    column("images_drawn", draws.Drawn);
    column("image_draw_errors", draws.Errors);
    column("image_pixels_differ", draws.PixelsDiffer);
    column("shadings_drawn", shadingDraws.Drawn);
    column("shading_errors", shadingDraws.Errors);
    column("operators", content.Operators);
    column("content_errors", content.Errors);
    column("pages", pages.Pages);
    column("page_errors", pages.Errors);
    column("cmaps", cmaps.CMaps);
    column("cmap_errors", cmaps.Errors);
    column("font_objects", fontObjects.Fonts);
    column("font_object_errors", fontObjects.Errors);
    column("leaf_objects", leaves.Objects);
    column("leaf_errors", leaves.Errors);
    column("embedded_files", leaves.EmbeddedFiles);
    column("signatures", leaves.Signatures);
    column("render_ok", renders.Ok);
    column("render_errors", renders.Errors);
    column("outline_items", documentLevel.OutlineItems);
    column("outline_errors", documentLevel.OutlineErrors);
    column("page_labels", documentLevel.PageLabels);
    column("oc_groups", documentLevel.OCGroups);
    column("struct_elements", documentLevel.StructElements);
    column("struct_errors", documentLevel.StructErrors);
    column("name_tree_entries", documentLevel.NameTreeEntries);
    column("name_tree_errors", documentLevel.NameTreeErrors);
    column("metadata_bytes", documentLevel.MetadataBytes);
    column("catalog_errors", documentLevel.CatalogErrors);
    column("annotations", annotations.Annotations);
    column("widgets", annotations.Widgets);
    column("annotation_errors", annotations.AnnotationErrors);
    column("actions", annotations.Actions);
    column("action_errors", annotations.ActionErrors);
    column("destinations", annotations.Destinations);
    column("destination_errors", annotations.DestinationErrors);
    for (const std::string& failure : fontObjects.Failures)
        notes << "font object " << failure << '\n';
    for (const std::string& failure : draws.Notes)
        notes << "image draw " << failure << '\n';
    for (const std::string& failure : shadingDraws.Notes)
        notes << "shading draw " << failure << '\n';
    for (const std::string& failure : leaves.Failures)
        notes << "leaf " << failure << '\n';
    for (const std::string& failure : renders.Notes)
        notes << "render " << failure << '\n';
    for (const std::string& failure : documentLevel.Failures)
        notes << "document " << failure << '\n';
    for (const std::string& failure : annotations.Failures)
        notes << "interactive " << failure << '\n';
    out << std::endl;
    return 0;
}

int WalkDocumentListing(const StreamFactory& open, const std::string& password, std::ostream& out)
{
    ADP::Testing::DocumentWalk walk;
    try {
        ADP::Document document(open(), std::make_shared<COS::StandardSecurityHandler>(password), nullptr);
        ADP::Testing::WalkDocumentLevel(document, walk);
    } catch (const Quelm::Errors&) {
        return 1;
    }
    for (const std::string& line : walk.Lines)
        out << line << '\n';
    for (const std::string& failure : walk.Failures)
        out << "failure\t" << failure << '\n';
    out.flush();
    return 0;
}

} // namespace Zorvane::Folian::Census
