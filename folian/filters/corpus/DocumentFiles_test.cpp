// Real files through the document: the corpus files that exercise the
// structures the opening knows (hybrid files, cross-reference and object
// streams, loops), damaged copies of good files made at test time, and
// files encrypted by qpdf at test time.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/cos/Document.h"
#include "folian/cos/Object.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "folian/filters/corpus/CorpusFiles.h"
#include "folian/filters/corpus/CorpusTools.h"

namespace Zorvane::Folian::COS {
namespace {

namespace fs = std::filesystem;
using namespace Testing;

// The document, or null with a failure naming the error's last frame.
std::unique_ptr<Document> OpenOrReport(const std::string& bytes)
{
    try {
        return OpenBytes(bytes);
    } catch (const Quelm::Errors& errors) {
        ADD_FAILURE() << "does not open: " << errors.back().Code << " from " << errors.back().Function << ":"
                      << errors.back().Line;
    }
    return nullptr;
}

struct Walked {
    std::size_t Objects = 0, Failures = 0, Streams = 0;
};

Walked ReadEverything(Document& document)
{
    Walked w;
    std::vector<ObjID> ids;
    document.GetIndirectObjectIDs(ids);
    for (const ObjID& id : ids) {
        try {
            ObjectPtr object = document.ReadIndirectObjectByID(id);
            ++w.Objects;
            if (object->IsStream() && QpdfDecodesChain(FilterNames(*object))) {
                document.DecodeIndirectObject(*object);
                ++w.Streams;
            }
        } catch (const Quelm::Errors&) {
            ++w.Failures;
        }
    }
    return w;
}

TEST(DocumentFiles, StructuresOfTheCorpus)
{
    struct Case {
        const char* file;
        bool repaired;
        bool crtStream;
        int minObjects;
        std::size_t failures;
    };
    const Case cases[] = {
        {"qpdf/hybrid-xref.pdf", false, true, 5, 0},
        {"qpdf/compress-objstm-xref.pdf", false, true, 5, 0},
        {"qpdf/object-stream.pdf", false, true, 5, 0},
        // Object streams 69 and 81 hold each other: their 12 objects fail
        // to read, with an error and no recursion, and the rest opens.
        {"qpdf/xref-compressed-in-compressed.pdf", false, true, 60, 12},
        // Its object stream lists itself first, so pairs are found by number.
        {"qpdf/object-stream-self-ref.pdf", false, true, 5, 0},
        {"qpdf/newline-before-endstream-nl-objstm.pdf", false, true, 3, 0},
        {"qpdf/append-xref-loop.pdf", true, false, 3, 0},
        {"qpdf/bad-xref.pdf", true, false, 3, 0},
        {"qpdf/xref-errors.pdf", false, false, 3, 0},
    };
    const fs::path corpus = CorpusDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto document = OpenFile(corpus / c.file);
        EXPECT_EQ(document->GetStartXRef() == -1, c.repaired);
        EXPECT_EQ(document->HasCRTStream(), c.crtStream);
        const Walked w = ReadEverything(*document);
        EXPECT_GE(w.Objects, static_cast<std::size_t>(c.minObjects));
        EXPECT_EQ(w.Failures, c.failures);
        EXPECT_TRUE(document->ReadIndirectObjectByID(document->GetRootID())->IsDictionary());
    }
}

// Good files with a classic table and no object streams: damage to them
// leaves every object findable by the scan.
std::vector<std::string> RepairableFiles(const fs::path& corpus)
{
    std::vector<std::string> files;
    for (const auto& [file, entry] : ReadManifest(corpus)) {
        if (entry.QpdfCheck != "ok" || entry.Encrypted || file.rfind("qpdf/", 0) != 0)
            continue;
        const std::string bytes = ReadFileBytes(corpus / file);
        if (bytes.size() > 200000 || bytes.find("/ObjStm") != std::string::npos ||
            bytes.find("/XRef") != std::string::npos || bytes.rfind("\nxref") == std::string::npos ||
            bytes.compare(0, 7, "%PDF-1.") != 0)
            continue;
        // Files that need the repair already are no good file to damage.
        try {
            if (OpenBytes(bytes)->GetStartXRef() == -1)
                continue;
        } catch (const Quelm::Errors&) {
            continue;
        }
        files.push_back(file);
        if (files.size() == 8)
            break;
    }
    return files;
}

TEST(DocumentFiles, DamagedCopiesOpenThroughTheRepairWithTheSameCatalog)
{
    const fs::path corpus = CorpusDir();
    const std::vector<std::string> files = RepairableFiles(corpus);
    ASSERT_GE(files.size(), 4u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string good = ReadFileBytes(corpus / file);
        const auto reference = OpenOrReport(good);
        ASSERT_TRUE(reference);
        ASSERT_NE(reference->GetStartXRef(), -1);
        const std::string catalog = Dump(reference->ReadIndirectObjectByID(reference->GetRootID()));

        const std::size_t xref = good.rfind("\nxref") + 1;
        const std::size_t firstRow = good.find('\n', good.find('\n', xref) + 1) + 1;
        std::map<std::string, std::string> damaged;
        std::string noStartXRef = good;
        for (std::size_t at; (at = noStartXRef.find("startxref")) != std::string::npos;)
            noStartXRef.erase(at, 9);
        damaged["no startxref"] = noStartXRef;
        damaged["offsets shifted"] = good;
        damaged["offsets shifted"].insert(good.find('\n') + 1, "%% forty bytes of a comment that shift all\n");
        damaged["rows corrupted"] = good;
        damaged["rows corrupted"].replace(firstRow + 20, 20, "garbage row garbage\n");
        damaged["truncated after the last object"] = good.substr(0, good.rfind("endobj", xref) + 7);
        for (const auto& [name, bytes] : damaged) {
            SCOPED_TRACE(name);
            const auto repaired = OpenOrReport(bytes);
            if (!repaired)
                continue;
            EXPECT_EQ(repaired->GetStartXRef(), -1);
            EXPECT_EQ(repaired->GetRootID(), reference->GetRootID());
            EXPECT_EQ(Dump(repaired->ReadIndirectObjectByID(repaired->GetRootID())), catalog);
            EXPECT_EQ(ReadEverything(*repaired).Failures, 0u);
        }
    }
}

// qpdf encrypts a good file with metadata; the document opens it with the
// user and the owner password, and what it decrypts equals what qpdf does.
TEST(DocumentFiles, EncryptedByQpdf)
{
    const fs::path source = CorpusDir() / "pypdf-samples/output_with_metadata_pymupdf.pdf";
    const fs::path dir = FixtureDir("encrypted");
    struct Case {
        const char* name;
        std::string options;
        std::string general = {};
    };
    const Case cases[] = {
        {"rc4-40", "40"},
        {"rc4-128", "128 --use-aes=n"},
        {"rc4-128-cleartext-metadata", "128 --use-aes=n --cleartext-metadata"},
        {"aes-128", "128 --use-aes=y"},
        {"aes-128-cleartext-metadata", "128 --use-aes=y --cleartext-metadata"},
        // Objects then sit in encrypted object streams.
        {"aes-128-object-streams", "128 --use-aes=y", "--object-streams=generate"},
        {"rc4-40-object-streams", "40", "--object-streams=generate"},
    };
    const auto plain = OpenFile(source);
    const ObjectPtr plainInfo = plain->ReadIndirectObjectByID(plain->GetInfoID());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir / (std::string(c.name) + ".pdf");
        const CommandResult made = RunCommand("qpdf --allow-weak-crypto " + c.general + " --encrypt user owner " + c.options + " -- " +
                                              Quote(source.string()) + " " + Quote(out.string()) + " 2>&1");
        ASSERT_EQ(made.Status, 0) << made.Output;
        for (const std::string password : {"user", "owner"}) {
            SCOPED_TRACE(password);
            const auto document = OpenFile(out, password);
            ASSERT_TRUE(document->GetEncrypt());
            // Strings: the Info dictionary reads as in the plain file.
            const ObjectPtr info = document->ReadIndirectObjectByID(document->GetInfoID());
            EXPECT_EQ(Dump(info), Dump(plainInfo));
            // Streams, the Metadata stream included: as qpdf decrypts and
            // decodes them.
            std::vector<ObjID> ids;
            document->GetIndirectObjectIDs(ids);
            int streams = 0;
            for (const ObjID& id : ids) {
                ObjectPtr object = document->ReadIndirectObjectByID(id);
                if (!object->IsStream() || !QpdfDecodesChain(FilterNames(*object)))
                    continue;
                document->DecodeIndirectObject(*object);
                const CommandResult qpdf =
                    RunCommand("qpdf --password=" + password + " --show-object=" + std::to_string(id.Number) +
                               " --filtered-stream-data " + Quote(out.string()) + " 2>/dev/null");
                EXPECT_TRUE(object->Text == qpdf.Output) << "object " << id.Number;
                ++streams;
            }
            EXPECT_GT(streams, 1);
        }
        EXPECT_TRUE(Folian::Testing::RaisesFrame([&] { OpenFile(out, "not the password"); },
                                                 "Folian::ERR_PDF_WRONG_PASSWORD",
                                                 "Zorvane::Folian::COS::StandardSecurityHandler::OnDocumentOpen", 0));
    }
}

} // namespace
} // namespace Zorvane::Folian::COS
