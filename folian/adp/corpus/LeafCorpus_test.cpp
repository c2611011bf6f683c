// The interactive and media leaves of every corpus file that qpdf checks as
// ok, and of fixtures made at test time (a signature by openssl cms -sign,
// self-signed; attachments by qpdf --add-attachment), against the oracle of
// leaf_oracle.py: the objects built per "Type" equal pikepdf's count, none
// fails, the embedded files equal qpdf's listing and data, the signatures
// pdfsig's (field, SubFilter, byte ranges) and pikepdf's (M, Reason,
// Location, Name). Then every built object is written back into a spliced
// copy of its file, which qpdf checks clean and reads with the keys that
// were written, and which reads back to equal objects.

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/core/Document.h"
#include "folian/adp/corpus/LeafWalk.h"
#include "folian/adp/corpus/Splice.h"
#include "folian/cos/Document.h"
#include "folian/cos/File.h"
#include "folian/cos/Object.h"
#include "folian/cos/StringBuffer.h"
#include "folian/cos/Writer.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "folian/filters/corpus/CorpusFiles.h"
#include "folian/filters/corpus/CorpusTools.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::ADP {
namespace {

namespace fs = std::filesystem;

struct OracleFile {
    std::map<std::string, long> Types;
    std::multiset<std::string> Attachments, SignatureFields, SignatureValues;
};

std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    std::stringstream in(line);
    for (std::string cell; std::getline(in, cell, '\t');)
        cells.push_back(cell);
    if (!line.empty() && line.back() == '\t')
        cells.emplace_back();
    return cells;
}

std::string Join(const std::vector<std::string>& cells, std::size_t from)
{
    std::string text;
    for (std::size_t i = from; i < cells.size(); ++i)
        text += (i > from ? "\t" : "") + cells[i];
    return text;
}

std::map<std::string, OracleFile> ReadOracle()
{
    std::map<std::string, OracleFile> files;
    std::ifstream in(fs::path(ADP_LEAF_ORACLE_DIR) / "leaves.tsv");
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = Cells(line);
        if (f.size() < 2)
            continue;
        OracleFile& file = files[f[1]];
        if (f[0] == "type" && f.size() == 4)
            file.Types[f[2]] = std::stol(f[3]);
        else if (f[0] == "attach")
            file.Attachments.insert(Join(f, 2));
        else if (f[0] == "sigfield")
            file.SignatureFields.insert(Join(f, 2));
        else if (f[0] == "sigvalue")
            file.SignatureValues.insert(Join(f, 2));
    }
    return files;
}

std::unique_ptr<Document> Open(const fs::path& path, const std::string& password)
{
    Quelm::WString wide;
    Quelm::U8ToU16(path.string(), wide);
    return std::make_unique<Document>(std::make_shared<IO::File>(wide),
                                      std::make_shared<COS::StandardSecurityHandler>(password), nullptr);
}

std::string Ranges(const std::vector<std::pair<std::int64_t, std::int64_t>>& pairs)
{
    std::string text;
    for (const auto& [offset, length] : pairs)
        text += (text.empty() ? "" : ",") + std::to_string(offset) + "-" + std::to_string(offset + length);
    return text;
}

// Files qpdf checks as ok that the file layer refuses, each with its reason.
const std::map<std::string, std::string>& KnownRefusals()
{
    static const std::map<std::string, std::string> known = {
        {"pdfjs/bug2009627.pdf", "a PDF 2.0 header: the document opens versions 1.x only"},
        {"qpdf/reuse-xref-stream.pdf", "a PDF 2.0 header: the document opens versions 1.x only"},
        {"pdfjs/issue6010_1.pdf", "AES-256 encryption (V 5), which the document refuses"},
        {"pdfjs/pr6531_1.pdf", "AES-256 encryption (V 5, R 6), which the document refuses"},
        {"qpdf/enc-XI-R6,V5,O=master.pdf", "AES-256 encryption (V 5, R 6), which the document refuses"},
        {"qpdf/enc-XI-R6,V5,U=wwwww,O=wwwww.pdf", "AES-256 encryption (V 5, R 6), which the document refuses"},
    };
    return known;
}

struct Tally {
    long objects = 0, attachments = 0, signatures = 0, spliced = 0;
    // Keys of the originals that the written objects leave out.
    std::set<std::string> dropped;
};

// One file against its oracle, then its spliced copy.
void CheckFile(const fs::path& path, const std::string& password, bool encrypted, const OracleFile& expected,
               Tally& tally)
{

    auto document = Open(path, password);
    Testing::LeafWalk walk;
    walk.KeepWritten = !encrypted;
    Testing::WalkLeaves(*document, walk);
    for (const std::string& failure : walk.Failures)
        ADD_FAILURE() << failure;
    EXPECT_EQ(walk.PerType, expected.Types);
    tally.objects += walk.Objects;

    std::multiset<std::string> ours;
    for (const Testing::LeafAttachment& a : walk.Attachments)
        ours.insert(a.Key + "\t" + a.Name + "\t" + std::to_string(a.Size) + "\t" + a.Md5);
    EXPECT_EQ(ours, expected.Attachments);
    tally.attachments += static_cast<long>(walk.Attachments.size());

    std::multiset<std::string> fields, values;
    for (const Testing::LeafSignature& s : walk.SignatureRecords) {
        if (!s.Field.empty())
            fields.insert(s.Field + "\t" + s.SubFilter + "\t" + Ranges(s.ByteRange));
        values.insert(std::to_string(s.Number) + "\t" + s.M + "\t" + s.Reason + "\t" + s.Location + "\t" +
                      s.Name);
    }
    // pdfsig lists the fields whose value it could read as a signature.
    for (const std::string& field : expected.SignatureFields)
        EXPECT_EQ(fields.count(field), 1u) << field;
    EXPECT_EQ(values, expected.SignatureValues);
    tally.signatures += static_cast<long>(walk.SignatureRecords.size());

    if (walk.Written.empty())
        return;
    // The copy: checked by qpdf, read back to equal objects.
    // The update's Size is the file's last one, or beyond every object it rewrites.
    const std::string original = COS::Testing::ReadFileBytes(path);
    std::int64_t size = 0;
    if (const auto at = original.rfind("/Size"); at != std::string::npos)
        size = std::stoll(original.substr(at + 5));
    for (const auto& [id, object] : walk.Written)
        size = std::max(size, id.Number + 1);
    const fs::path copy = COS::Testing::FixtureDir("leaf_write_back") / (std::to_string(tally.spliced) + ".pdf");
    COS::Testing::WriteFileBytes(copy, Testing::Spliced(original, document->GetFileDocument(),
                                               walk.Written, size));
    ++tally.spliced;
    const auto check = COS::Testing::RunCommand("qpdf --check " + COS::Testing::Quote(copy.string()) + " 2>&1");
    EXPECT_EQ(check.Status, 0) << check.Output;
    EXPECT_NE(check.Output.find("No syntax or stream encoding errors found"), std::string::npos) << check.Output;
    const auto keys = COS::Testing::RunCommand(
        "/usr/bin/python3 " + COS::Testing::Quote(std::string(PLOTMERE_SOURCE_DIR) +
                                                  "/folian/adp/testing/leaf_keys.py") +
        " " + COS::Testing::Quote(path.string()) + " " + COS::Testing::Quote(copy.string()));
    ASSERT_EQ(keys.Status, 0) << keys.Output;
    std::map<std::int64_t, std::string> copyKeys, originalKeys;
    std::istringstream lines(keys.Output);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> f = Cells(line);
        if (f.size() >= 3) {
            copyKeys[std::stoll(f[0])] = f[1];
            originalKeys[std::stoll(f[0])] = f[2];
        }
    }
    auto again = Open(copy, password);
    Testing::LeafWalk reread;
    reread.KeepWritten = true;
    Testing::WalkLeaves(*again, reread);
    EXPECT_EQ(reread.Objects, walk.Objects);
    std::map<std::int64_t, std::string> rereadForms;
    for (const auto& [id, object] : reread.Written)
        rereadForms[id.Number] = COS::Testing::Dump(object);
    for (const auto& [id, object] : walk.Written) {
        EXPECT_EQ(rereadForms[id.Number], COS::Testing::Dump(object)) << id.Number;
        // qpdf lists a changed object's keys sorted; an unchanged one
        // not at all.
        std::set<std::string> keys;
        for (const auto& entry : object->Entries) {
            if (entry.Key != "Length")
                keys.insert(entry.Key);
        }
        std::string written;
        for (const std::string& key : keys)
            written += (written.empty() ? "" : " ") + key;
        const auto listed = copyKeys.find(id.Number);
        if (listed == copyKeys.end())
            continue;
        EXPECT_EQ(listed->second, written) << id.Number;
        // Against the original, keys are added only by the rules: "Type"
        // written always, and values written also when absent (a
        // permission's "TF", a target's "R", a bead's "R").
        std::set<std::string> before;
        std::istringstream originalCells(originalKeys[id.Number]);
        for (std::string key; originalCells >> key;)
            before.insert(key);
        for (const std::string& key : keys) {
            if (!before.count(key))
                EXPECT_TRUE(key == "Type" || key == "TF" || key == "R") << id.Number << " adds " << key;
        }
        for (const std::string& key : before) {
            if (!keys.count(key))
                tally.dropped.insert(key);
        }
    }
}

TEST(LeafCorpus, LeavesAttachmentsAndSignaturesEqualTheOracles)
{
    const fs::path corpus = COS::Testing::CorpusDir();
    const auto manifest = COS::Testing::ReadManifest(corpus);
    const auto oracle = ReadOracle();
    // Every file the oracle opened, the two fixtures among them.
    ASSERT_GT(oracle.size(), 200u);
    Tally tally;
    for (const auto& [name, expected] : oracle) {
        SCOPED_TRACE(name);
        const bool fixture = !name.empty() && name[0] == '/';
        std::string password;
        bool encrypted = false;
        if (!fixture) {
            const auto entry = manifest.find(name);
            ASSERT_NE(entry, manifest.end());
            password = entry->second.Password == "(none)" ? "" : entry->second.Password;
            encrypted = entry->second.Encrypted;
        }
        const fs::path path = fixture ? fs::path(name) : corpus / name;
        const bool refused = KnownRefusals().count(name) > 0;
        try {
            CheckFile(path, password, encrypted, expected, tally);
            EXPECT_FALSE(refused) << "opens now: " << KnownRefusals().at(name);
        } catch (const Quelm::Errors& errors) {
            if (!refused || errors.back().Function != std::string("Zorvane::Folian::COS::Document::Document"))
                ADD_FAILURE() << errors.back().Code << " " << errors.back().Function << " " << errors.back().Line;
        }
    }
    EXPECT_GT(tally.objects, 40);
    EXPECT_GE(tally.attachments, 3);
    EXPECT_GE(tally.signatures, 5);
    std::cout << "leaf objects " << tally.objects << ", attachments " << tally.attachments << ", signatures "
              << tally.signatures << ", spliced copies " << tally.spliced << "; keys left out:";
    for (const std::string& key : tally.dropped)
        std::cout << " " << key;
    std::cout << "\n";
}

} // namespace
} // namespace Zorvane::Folian::ADP
