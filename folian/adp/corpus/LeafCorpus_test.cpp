// The interactive and media leaves of every corpus file that qpdf checks as
// ok, and of fixtures made at test time (a signature by openssl cms -sign,
// self-signed; attachments by qpdf --add-attachment), against the oracle of
// leaf_oracle.py: the objects built per "Type" equal pikepdf's count, none
// fails, the embedded files equal qpdf's listing and data, the signatures
// pdfsig's (field, SubFilter, byte ranges) and pikepdf's (M, Reason,
// Location, Name). Then every built object is written back into a spliced
// copy of its file, which qpdf checks clean, whose every written value
// equals qpdf's reading of the original or differs by a named rule of
// testing/leaf_rules.py, and which reads back to equal objects.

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
#include "folian/adp/corpus/WrittenCopy.h"
#include "folian/cos/Document.h"
#include "folian/cos/File.h"
#include "folian/cos/Object.h"
#include "folian/cos/StringBuffer.h"
#include "folian/cos/Writer.h"
#include "folian/cos/testing/DocumentFixtures.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/adp/testing/AdpFixtures.h"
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

std::vector<std::string> LeafCorpusCells(const std::string& line)
{
    std::vector<std::string> cells;
    std::stringstream in(line);
    for (std::string cell; std::getline(in, cell, '\t');)
        cells.push_back(cell);
    if (!line.empty() && line.back() == '\t')
        cells.emplace_back();
    return cells;
}

std::string LeafCorpusJoin(const std::vector<std::string>& cells, std::size_t from)
{
    std::string text;
    for (std::size_t i = from; i < cells.size(); ++i)
        text += (i > from ? "\t" : "") + cells[i];
    return text;
}

std::map<std::string, OracleFile> LeafCorpusReadOracle()
{
    std::map<std::string, OracleFile> files;
    std::ifstream in(fs::path(ADP_LEAF_ORACLE_DIR) / "leaves.tsv");
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = LeafCorpusCells(line);
        if (f.size() < 2)
            continue;
        OracleFile& file = files[f[1]];
        if (f[0] == "type" && f.size() == 4)
            file.Types[f[2]] = std::stol(f[3]);
        else if (f[0] == "attach")
            file.Attachments.insert(LeafCorpusJoin(f, 2));
        else if (f[0] == "sigfield")
            file.SignatureFields.insert(LeafCorpusJoin(f, 2));
        else if (f[0] == "sigvalue")
            file.SignatureValues.insert(LeafCorpusJoin(f, 2));
    }
    return files;
}

std::unique_ptr<Document> LeafCorpusOpen(const fs::path& path, const std::string& password)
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

struct LeafCorpusTally {
    long objects = 0, attachments = 0, signatures = 0, spliced = 0;
    // Written objects equal to the original's, and equal under rules.
    long equal = 0, byRules = 0;
    // Objects of encrypted files, not written back.
    long encryptedObjects = 0;
    // How many objects each rule explained.
    std::map<std::string, long> rules;
};

// One file against its oracle, then its spliced copy.
void LeafCorpusCheckFile(const fs::path& path, const std::string& password, bool encrypted, const OracleFile& expected,
                         LeafCorpusTally& tally)
{

    auto document = LeafCorpusOpen(path, password);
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

    // An encrypted file's copy would need its strings encrypted again: its
    // objects are built and checked above, not written back.
    if (encrypted) {
        tally.encryptedObjects += walk.Objects;
        return;
    }
    EXPECT_EQ(walk.Written.size(), static_cast<std::size_t>(walk.Objects));
    if (walk.Written.empty())
        return;
    // The copy: checked by qpdf, each written value against the original's
    // under the named rules, and read back to equal objects.
    const fs::path copy = COS::Testing::FixtureDir("leaf_write_back") / (std::to_string(tally.spliced) + ".pdf");
    ++tally.spliced;
    const Testing::CopyComparison compared =
        Testing::CheckWrittenCopy(path, copy, document->GetFileDocument(), walk.Written, "leaf_rules.py");
    for (const std::string& failure : compared.Failures)
        ADD_FAILURE() << failure;
    tally.equal += compared.Equal;
    tally.byRules += compared.ByRules;
    for (const auto& [rule, count] : compared.Rules)
        tally.rules[rule] += count;

    auto again = LeafCorpusOpen(copy, password);
    Testing::LeafWalk reread;
    reread.KeepWritten = true;
    Testing::WalkLeaves(*again, reread);
    EXPECT_EQ(reread.Objects, walk.Objects);
    std::map<std::int64_t, std::string> rereadForms;
    for (const auto& [id, object] : reread.Written)
        rereadForms[id.Number] = COS::Testing::Dump(object);
    for (const auto& [id, object] : walk.Written)
        EXPECT_EQ(rereadForms[id.Number], COS::Testing::Dump(object)) << id.Number;
}

// The write-back check itself: a written value the rules do not explain,
// an empty list and a copy of a file qpdf cannot read all fail; the rules
// explain only what they name.
TEST(LeafWriteBack, TheComparisonFailsWhatNoRuleExplains)
{
    COS::Testing::PdfText t;
    t.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>").Obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    t.Obj(3, "<< /Type /F /F (a.txt) /CI 9 0 R /V false >>").XRef().Trailer("/Size 4 /Root 1 0 R").StartXRef();
    const fs::path dir = COS::Testing::FixtureDir("leaf_write_back_cases");
    const fs::path original = dir / "original.pdf";
    COS::Testing::WriteFileBytes(original, t.Text());
    auto document = LeafCorpusOpen(original, "");
    struct Case {
        const char* written;
        long equal, byRules;
        bool fails;
    };
    const Case cases[] = {
        {"<< /Type /F /F (a.txt) /CI 9 0 R /V false >>", 1, 0, false},
        {"<< /Type /Filespec /F (a.txt) >>", 0, 1, false},
        {"<< /Type /Filespec /F (b.txt) >>", 0, 0, true},
        {"<< /Type /Filespec /F (a.txt) /V true >>", 0, 0, true},
        {"<< /F (a.txt) >>", 0, 0, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const Testing::CopyComparison compared =
            Testing::CheckWrittenCopy(original, dir / (std::to_string(n++) + ".pdf"), document->GetFileDocument(),
                                      {{COS::ObjID(3, 0), Testing::Parse(c.written)}}, "leaf_rules.py");
        EXPECT_EQ(!compared.Failures.empty(), c.fails);
        EXPECT_EQ(compared.Equal, c.equal);
        EXPECT_EQ(compared.ByRules, c.byRules);
    }
    EXPECT_FALSE(Testing::CheckWrittenCopy(original, dir / "empty.pdf", document->GetFileDocument(), {},
                                           "leaf_rules.py")
                     .Failures.empty());
    // A copy qpdf cannot read: the original's bytes cut short.
    const fs::path cut = dir / "cut.pdf";
    COS::Testing::WriteFileBytes(cut, "%PDF-1.4\nstartxref\n0\n%%EOF\n");
    EXPECT_FALSE(Testing::CheckWrittenCopy(cut, dir / "cut-copy.pdf", document->GetFileDocument(),
                                           {{COS::ObjID(3, 0), Testing::Parse("<< /Type /Filespec >>")}},
                                           "leaf_rules.py")
                     .Failures.empty());
    // The reference the fixture parser promises, not a number.
    EXPECT_TRUE(Testing::Parse("9 0 R")->IsReference());
}

TEST(LeafCorpus, LeavesAttachmentsAndSignaturesEqualTheOracles)
{
    const fs::path corpus = COS::Testing::CorpusDir();
    const auto manifest = COS::Testing::ReadManifest(corpus);
    const auto oracle = LeafCorpusReadOracle();
    // Every file the oracle opened, the two fixtures among them.
    ASSERT_GT(oracle.size(), 200u);
    LeafCorpusTally tally;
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
            LeafCorpusCheckFile(path, password, encrypted, expected, tally);
            EXPECT_FALSE(refused) << "opens now: " << KnownRefusals().at(name);
        } catch (const Quelm::Errors& errors) {
            if (!refused || errors.back().Function != std::string("Zorvane::Folian::COS::Document::Document"))
                ADD_FAILURE() << errors.back().Code << " " << errors.back().Function << " " << errors.back().Line;
        }
    }
    EXPECT_GT(tally.objects, 40);
    EXPECT_GE(tally.attachments, 3);
    EXPECT_GE(tally.signatures, 5);
    // Every copy compared: at least the corpus's eleven files with leaves.
    EXPECT_GE(tally.spliced, 11);
    EXPECT_EQ(tally.equal + tally.byRules, tally.objects - tally.encryptedObjects);
    std::cout << "leaf objects " << tally.objects << ", attachments " << tally.attachments << ", signatures "
              << tally.signatures << ", spliced copies " << tally.spliced << "; written objects equal "
              << tally.equal << ", equal under rules " << tally.byRules << ":";
    for (const auto& [rule, count] : tally.rules)
        std::cout << "\n  " << count << " " << rule;
    std::cout << "\n";
}

} // namespace
} // namespace Zorvane::Folian::ADP
