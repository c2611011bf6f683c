// Every object of every corpus file that qpdf checks as ok, through the typed
// document, against qpdf's own reading (through pikepdf, the fixture
// dump_objects.py): dictionaries as canonical text, decoded stream data by
// MD5. Then once more after most objects were evicted (a few of them changed,
// so that their current version comes back from the swap store) and a new
// object was added.

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/core/Base.h"
#include "folian/adp/core/Document.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/cos/Document.h"
#include "folian/cos/File.h"
#include "folian/cos/Object.h"
#include "folian/cos/testing/Canon.h"
#include "folian/filters/Md5.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "folian/filters/corpus/CorpusFiles.h"
#include "quelm/Limits.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::ADP {
namespace {

namespace fs = std::filesystem;

struct OracleObject {
    COS::ObjID ID;
    std::string Canon, Md5, Filters;
};

std::vector<std::pair<std::string, std::string>> ReadIndex()
{
    std::vector<std::pair<std::string, std::string>> rows;
    std::ifstream in(fs::path(ADP_OBJECTS_DIR) / "index.tsv");
    for (std::string line; std::getline(in, line);) {
        const auto tab = line.find('\t');
        if (tab != std::string::npos)
            rows.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return rows;
}

std::vector<OracleObject> ReadObjects(const std::string& name)
{
    std::vector<OracleObject> objects;
    std::ifstream in(fs::path(ADP_OBJECTS_DIR) / name);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::stringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');)
            f.push_back(cell);
        if (f.size() < 4)
            continue;
        f.resize(5);
        objects.push_back({COS::ObjID(std::stoll(f[0]), static_cast<std::uint16_t>(std::stoi(f[1]))), f[2], f[3],
                           f[4]});
    }
    return objects;
}

std::string TypedDocumentHex(const std::string& digest)
{
    static const char* const kDigits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : digest) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}

// The canonical text of our object, as the oracle writes it.
std::string TypedDocumentCanon(const COS::Object& object)
{
    if (!object.IsStream())
        return COS::Testing::Canon(object);
    COS::Dictionary entries = object.Entries;
    for (const char* key : {"Length", "Filter", "DecodeParms", "DecodeParams"})
        entries.Set(key, nullptr);
    return COS::Testing::CanonEntries(entries);
}

// The object with references to objects that cannot be read, or that are
// null, made null as qpdf shows them (it resolves lazily; the file layer
// drops only references to numbers its table lacks).
COS::ObjectPtr AsQpdfResolves(Document& doc, const COS::Object& object)
{
    auto copy = std::make_shared<COS::Object>(object);
    const auto readable = [&](const COS::Object& ref) {
        try {
            return !doc.GetCOSObject(ref.ID)->IsNull();
        } catch (const Quelm::Errors&) {
            return false;
        }
    };
    std::function<void(COS::Object&)> walk = [&](COS::Object& o) {
        if (o.IsArray()) {
            for (const COS::ObjectPtr& e : o.Elements) {
                if (e->IsReference() && !readable(*e))
                    *e = COS::Object(COS::ObjectKind::Null);
                else
                    walk(*e);
            }
        } else if (o.IsDictionary() || o.IsStream()) {
            std::vector<std::string> gone;
            for (const COS::Dictionary::Entry& e : o.Entries) {
                if (e.Value->IsReference() && !readable(*e.Value))
                    gone.push_back(e.Key);
                else
                    walk(*e.Value);
            }
            for (const std::string& key : gone)
                o.Entries.Set(key, nullptr);
        }
    };
    walk(*copy);
    return copy;
}

struct TypedDocumentTally {
    long Compared = 0, Streams = 0, Skipped = 0, Unreadable = 0, UnreadableTargets = 0, Renumbered = 0;
};

// Compares every oracle object with GetCOSObject; mismatches are test
// failures with the file and object named. `added` is a number handed out
// since the oracle was made: a reference to it that dangled then reaches the
// new object now.
void TypedDocumentCompare(Document& doc, const std::vector<OracleObject>& oracle, const std::string& file,
                          TypedDocumentTally& tally, const COS::ObjID& added = {})
{
    const std::string addedRef = "ref:" + std::to_string(added.Number) + " " + std::to_string(added.Generation);
    for (const OracleObject& o : oracle) {
        // Object streams and cross-reference streams are not objects here.
        if (!doc.GetFileDocument().CheckIfObjectIDExists(o.ID)) {
            ++tally.Skipped;
            continue;
        }
        SCOPED_TRACE(file + (added.IsValid() ? " after eviction" : "") + " object " + std::to_string(o.ID.Number) +
                     " " + std::to_string(o.ID.Generation));
        COS::ObjectPtr ours;
        try {
            ours = doc.GetCOSObject(o.ID);
        } catch (const Quelm::Errors& errors) {
            // A stream whose chain neither reader decodes (unknown filters):
            // the typed document decodes every stream it reads.
            EXPECT_EQ(o.Md5, "-") << errors.back().Code << " " << errors.back().Function;
            ++tally.Unreadable;
            continue;
        }
        // JPEG 2000 decoding writes the image entries it finds.
        std::string canon = TypedDocumentCanon(*ours);
        if (canon != o.Canon && added.IsValid() && canon.find(addedRef) != std::string::npos &&
            o.Canon.find(addedRef) == std::string::npos) {
            ++tally.Renumbered;
            continue;
        }
        if (canon != o.Canon) {
            const std::string resolved = TypedDocumentCanon(*AsQpdfResolves(doc, *ours));
            if (resolved != canon)
                ++tally.UnreadableTargets;
            canon = resolved;
        }
        if (o.Filters.find("JPXDecode") == std::string::npos) {
            EXPECT_EQ(canon, o.Canon);
        }
        if (ours->IsStream() && o.Md5 != "-") {
            EXPECT_EQ(TypedDocumentHex(COS::Md5Digest(ours->Text)), o.Md5);
            ++tally.Streams;
        }
        ++tally.Compared;
    }
}

std::unique_ptr<Document> TypedDocumentOpen(const fs::path& path, const std::string& password)
{
    Quelm::WString wide;
    Quelm::U8ToU16(path.string(), wide);
    return std::make_unique<Document>(std::make_shared<IO::File>(wide),
                                      std::make_shared<COS::StandardSecurityHandler>(password), nullptr);
}

TEST(TypedDocumentCorpus, EveryObjectEqualsQpdfsAlsoAfterEvictionAndAdding)
{
    const fs::path corpus = COS::Testing::CorpusDir();
    const auto manifest = COS::Testing::ReadManifest(corpus);
    const auto index = ReadIndex();
    ASSERT_GT(index.size(), 200u);
    TypedDocumentTally before, after;
    long swapped = 0;
    for (const auto& [name, file] : index) {
        SCOPED_TRACE(file);
        const auto entry = manifest.find(file);
        ASSERT_NE(entry, manifest.end());
        const std::string password = entry->second.Password == "(none)" ? "" : entry->second.Password;
        std::unique_ptr<Document> doc;
        try {
            doc = TypedDocumentOpen(corpus / file, password);
        } catch (const Quelm::Errors& errors) {
            // The refusals kept on purpose (PDF 2.0 headers, AES-256).
            const std::string function = errors.back().Function;
            EXPECT_TRUE(function == "Zorvane::Folian::COS::Document::Document" ||
                        function == "Zorvane::Folian::COS::StandardSecurityHandler::OnDocumentOpen")
                << errors.back().Code << " " << function << ":" << errors.back().Line;
            continue;
        }
        const std::vector<OracleObject> oracle = ReadObjects(name);
        TypedDocumentCompare(*doc, oracle, file, before);

        // Most objects evicted, every third changed, one added.
        Quelm::Limits limits = Quelm::GetLimits();
        limits.loadedStreams = 3;
        Quelm::ScopedLimits scoped(limits);
        SwapablePtr<Stub> added(doc.get(), COS::MakeStringObject("added object"));
        doc->AddNewObject(added);
        std::vector<COS::ObjID> ids;
        doc->GetFileDocument().GetIndirectObjectIDs(ids);
        std::vector<SwapablePtr<Stub>> handles;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            SwapablePtr<Stub> handle(doc.get(), COS::MakeReference(ids[i]));
            try {
                if (i % 3 == 0)
                    handle.SetModified();
                else
                    (void)handle->object;
            } catch (const Quelm::Errors&) {
                // An object the file layer cannot read stays unread here too.
            }
            handles.push_back(handle);
        }
        swapped += static_cast<long>(DocumentProbe::SwapStore(*doc).GetEntries().size());
        TypedDocumentCompare(*doc, oracle, file, after, added.GetObjID());
        EXPECT_EQ(doc->GetCOSObject(added.GetObjID())->Text, "added object");
    }
    std::cout << "typed objects: " << before.Compared << " compared (" << before.Streams << " stream data), "
              << before.Skipped << " object streams skipped, " << before.Unreadable << " unreadable streams, "
              << before.UnreadableTargets << " with references qpdf resolves to null; after eviction " << after.Compared
              << ", " << swapped << " read back from the swap store, " << after.Renumbered
              << " reaching the added object" << std::endl;
    EXPECT_GT(before.Compared, 7000);
    EXPECT_GT(before.Streams, 1800);
    EXPECT_LE(before.Unreadable + before.UnreadableTargets, 10);
    EXPECT_EQ(after.Compared + after.Renumbered, before.Compared);
    EXPECT_GT(swapped, 500);
}

} // namespace
} // namespace Zorvane::Folian::ADP
