// The document-level census of every corpus file that qpdf checks as ok or
// with warnings (the probe's --document listing, DocumentWalk.cpp) against
// document_oracle.py: the outline items equal a raw pikepdf walk (title,
// nesting, object, destination kind, Count sign) and qpdf's outline JSON
// (title, nesting, object); every page's label equals pikepdf's; the
// optional-content groups and default configuration equal pikepdf's; the
// structure elements by "S", the MCIDs, MCRs and OBJRs equal a pikepdf walk,
// and the element count pdfinfo -struct's; every entry of the ten name trees
// (key bytes, value object) equals a raw pikepdf walk; the metadata's MD5
// equals pikepdf's and its text pdfinfo -meta's; the outline's titles and
// nesting equal mutool show's; each key of the catalog's other entries
// (viewer preferences, permissions, legal attestation, collection, web
// capture, URI, mark information, output intents, requirements) equals
// pikepdf's. Each difference is explained by a named rule or fails.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/core/Document.h"
#include "folian/adp/corpus/DocumentWalk.h"
#include "folian/adp/corpus/ProbeRunner.h"
#include "folian/adp/corpus/Splice.h"
#include "folian/cos/File.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "folian/filters/corpus/CorpusFiles.h"
#include "folian/filters/corpus/CorpusTools.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::ADP {
namespace {

namespace fs = std::filesystem;

constexpr double kDocumentLevelCorpusProbeCpuSeconds = 60;

using DocumentLevelCorpusLines = std::vector<std::vector<std::string>>;

std::vector<std::string> DocumentLevelCorpusCells(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    for (const char c : line) {
        if (c == '\t') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell.push_back(c);
        }
    }
    cells.push_back(cell);
    return cells;
}

// Per file, its oracle lines by kind.
std::map<std::string, std::map<std::string, DocumentLevelCorpusLines>> DocumentLevelCorpusReadOracle()
{
    std::map<std::string, std::map<std::string, DocumentLevelCorpusLines>> files;
    std::ifstream in(fs::path(ADP_DOCUMENT_ORACLE_DIR) / "document.tsv");
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells = DocumentLevelCorpusCells(line);
        if (cells.size() == 2 && cells[0] == "file") {
            files[cells[1]];
            continue;
        }
        if (cells.size() < 2)
            continue;
        const std::string file = cells[0];
        cells.erase(cells.begin());
        files[file][cells[0]].push_back(cells);
    }
    return files;
}

std::map<std::string, DocumentLevelCorpusLines> DocumentLevelCorpusReadListing(const fs::path& path)
{
    std::map<std::string, DocumentLevelCorpusLines> kinds;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> cells = DocumentLevelCorpusCells(line);
        kinds[cells[0]].push_back(cells);
    }
    return kinds;
}

std::string DocumentLevelCorpusText(const std::vector<std::string>& cells)
{
    std::string out;
    for (const std::string& c : cells)
        out += (out.empty() ? "" : " | ") + c;
    return out;
}

// Files whose differences have a known cause, by kind.
const std::map<std::pair<std::string, std::string>, std::string>& KnownDifferences()
{
    static const std::map<std::pair<std::string, std::string>, std::string> known = {
        {{"pypdf-samples/unreadablemetadata.pdf", "catalog"},
         "a catalog whose Pages is null: the typed catalog is strict and is not built"},
        {{"pypdf-samples/unreadablemetadata.pdf", "failure"}, "the same catalog, listed among the failures"},
        {{"qpdf/append-xref-loop.pdf", "outline"},
         "an xref chain that loops: qpdf reads the outline root as null, the file layer reads its object"},
        {{"qpdf/append-xref-loop.pdf", "qoutline"}, "the same outline, from qpdf's JSON"},
        {{"qpdf/append-xref-loop.pdf", "moutline"}, "the same outline, which mutool does not list either"},
        {{"pdfjs/issue17147.pdf", "mmeta"},
         "a damaged file whose metadata stream runs on past its Length: pdfinfo's text is ours (3,070 bytes, "
         "as pikepdf's) and the end of line before endstream"},
        {{"qpdf/V4-aes-clearmeta.pdf", "mmeta"},
         "an encrypted file whose metadata is stored in the clear (EncryptMetadata false): pdfinfo decrypts it "
         "all the same, ours and pikepdf's read it as stored"},
    };
    return known;
}

struct DocumentLevelCorpusTally {
    std::map<std::string, long> compared;
    std::map<std::string, long> byRule;
};

// What the typed classes of the catalog's other entries write back, by
// entry (an array's elements share theirs): the keys they model, and the
// values they leave out as defaults.
struct EntryClass {
    std::set<std::string> keys;
    std::set<std::pair<std::string, std::string>> defaults;
};

const EntryClass* ClassOfEntry(const std::string& entry)
{
    static const std::map<std::string, EntryClass> classes = {
        {"ViewerPreferences",
         {{"HideToolbar", "HideMenubar", "HideWindowUI", "FitWindow", "CenterWindow", "DisplayDocTitle",
           "NonFullScreenPageMode", "Direction", "ViewArea", "ViewClip", "PrintArea", "PrintClip", "PrintScaling",
           "Duplex", "PickTrayByPDFSize", "PrintPageRange", "NumCopies"},
          {{"HideToolbar", "false"}, {"HideMenubar", "false"}, {"HideWindowUI", "false"}, {"FitWindow", "false"},
           {"CenterWindow", "false"}, {"DisplayDocTitle", "false"}, {"NonFullScreenPageMode", "/UseNone"},
           {"Direction", "/L2R"}, {"ViewArea", "/CropBox"}, {"ViewClip", "/CropBox"}, {"PrintArea", "/CropBox"},
           {"PrintClip", "/CropBox"}, {"PrintScaling", "/AppDefault"}, {"NumCopies", "1"}}}},
        {"Perms", {{"DocMDP", "UR", "UR3"}, {}}},
        {"Legal",
         {{"JavaScriptActions", "LaunchActions", "URIActions", "MovieActions", "SoundActions",
           "HideAnnotationActions", "GoToRemoteActions", "AlternateImages", "ExternalStreams", "TrueTypeFonts",
           "ExternalRefXobjects", "ExternalOPIdicts", "NonEmbeddedFonts", "DevDepGS_OP", "DevDepGS_HT",
           "DevDepGS_TR", "DevDepGS_UCR", "DevDepGS_BG", "DevDepGS_FL", "Annotations", "OptionalContent",
           "Attestation"},
          {}}},
        {"Collection", {{"Type", "Schema", "D", "View", "Sort"}, {}}},
        {"SpiderInfo", {{"V", "C"}, {}}},
        {"URI", {{"Base"}, {}}},
        {"MarkInfo", {{"Marked", "UserProperties", "Suspects"}, {}}},
        {"OutputIntents",
         {{"Type", "S", "OutputCondition", "OutputConditionIdentifier", "RegistryName", "Info", "DestOutputProfile"},
          {}}},
        {"Requirements", {{"Type", "S", "RH"}, {}}},
    };
    const auto it = classes.find(entry.substr(0, entry.find('[')));
    return it == classes.end() ? nullptr : &it->second;
}

// The catalog's other entries, key by key against pikepdf: a key the typed
// class leaves out is explained by its table (not modelled, or a default
// not written); any other difference fails.
void CompareEntries(const std::string& rel, const DocumentLevelCorpusLines& ours, const DocumentLevelCorpusLines& theirs, DocumentLevelCorpusTally& tally)
{
    std::map<std::pair<std::string, std::string>, std::string> a, b;
    for (const auto& line : ours)
        a[{line[1], line[2]}] = line[3];
    for (const auto& line : theirs)
        b[{line[1], line[2]}] = line[3];
    tally.compared["entry"] += static_cast<long>(b.size());
    for (const auto& [key, value] : b) {
        const auto it = a.find(key);
        if (it != a.end()) {
            if (it->second != value)
                ADD_FAILURE() << rel << " entry " << key.first << " " << key.second << ": ours " << it->second
                              << ", pikepdf's " << value;
            continue;
        }
        const EntryClass* c = ClassOfEntry(key.first);
        if (c && !c->keys.count(key.second))
            ++tally.byRule["a key of the catalog's other entries that its class does not model"];
        else if (c && c->defaults.count({key.second, value}))
            ++tally.byRule["a default the class does not write back"];
        else
            ADD_FAILURE() << rel << " entry " << key.first << " " << key.second << " " << value << ": not ours";
    }
    for (const auto& [key, value] : a) {
        if (!b.count(key))
            ADD_FAILURE() << rel << " entry " << key.first << " " << key.second << " " << value
                          << ": ours only";
    }
}

void DocumentLevelCorpusCompare(const std::string& rel, const std::map<std::string, DocumentLevelCorpusLines>& ours,
                                const std::map<std::string, DocumentLevelCorpusLines>& theirs, DocumentLevelCorpusTally& tally)
{
    const auto get = [](const std::map<std::string, DocumentLevelCorpusLines>& m, const char* kind) {
        const auto it = m.find(kind);
        return it == m.end() ? DocumentLevelCorpusLines() : it->second;
    };
    const auto fail = [&rel](const std::string& kind, const std::string& what) {
        ADD_FAILURE() << rel << " " << kind << ": " << what;
    };
    const auto known = [&](const std::string& kind) {
        const auto it = KnownDifferences().find({rel, kind});
        if (it == KnownDifferences().end())
            return false;
        ++tally.byRule[it->second];
        return true;
    };
    // Sequences compared line by line.
    for (const char* kind : {"outline", "label", "ocg", "ocd", "struct", "kids", "metadata"}) {
        const DocumentLevelCorpusLines a = get(ours, kind), b = get(theirs, kind);
        tally.compared[kind] += static_cast<long>(b.size());
        if (a != b && !known(kind)) {
            std::string what = std::to_string(a.size()) + " lines against " + std::to_string(b.size());
            for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
                const std::string x = i < a.size() ? DocumentLevelCorpusText(a[i]) : "-", y = i < b.size() ? DocumentLevelCorpusText(b[i]) : "-";
                if (x != y) {
                    what += "; first at " + std::to_string(i) + ": ours " + x + ", oracle " + y;
                    break;
                }
            }
            fail(kind, what);
        }
    }
    // A peer's lines against some columns of ours.
    const auto peer = [&](const char* kind, const char* ourKind, std::initializer_list<std::size_t> columns,
                          const char* what) {
        DocumentLevelCorpusLines a;
        for (const auto& line : get(ours, ourKind)) {
            a.push_back({kind});
            for (const std::size_t column : columns)
                a.back().push_back(line[column]);
        }
        const DocumentLevelCorpusLines b = get(theirs, kind);
        tally.compared[kind] += static_cast<long>(b.size());
        if (a != b && !known(kind))
            fail(kind, std::to_string(a.size()) + " lines against " + what + "'s " + std::to_string(b.size()));
    };
    // qpdf's outline: title, nesting and object of each item; mutool's: title
    // and nesting; pdfinfo -meta: the metadata's text.
    peer("qoutline", "outline", {1, 2, 3}, "qpdf");
    peer("moutline", "outline", {1, 3}, "mutool");
    peer("mmeta", "metadata", {1, 2}, "pdfinfo");
    CompareEntries(rel, get(ours, "entry"), get(theirs, "entry"), tally);
    // pdfinfo -struct: the elements it lists.
    if (const DocumentLevelCorpusLines p = get(theirs, "pstruct"); !p.empty()) {
        long elements = 0;
        for (const auto& line : get(ours, "struct"))
            elements += std::stol(line[2]);
        tally.compared["pstruct"] += 1;
        if (std::to_string(elements) != p[0][1])
            fail("pstruct", std::to_string(elements) + " elements against pdfinfo's " + p[0][1]);
    }
    // Name-tree entries, as multisets: a direct value the tree's class
    // does not take gives no handle ("none").
    {
        std::multiset<std::string> a, b;
        for (const auto& line : get(ours, "name"))
            a.insert(DocumentLevelCorpusText(line));
        for (auto line : get(theirs, "name")) {
            b.insert(DocumentLevelCorpusText(line));
        }
        tally.compared["name"] += static_cast<long>(b.size());
        if (a != b) {
            std::multiset<std::string> onlyOurs, onlyTheirs;
            for (const auto& x : a)
                if (a.count(x) > b.count(x))
                    onlyOurs.insert(x);
            for (const auto& x : b)
                if (b.count(x) > a.count(x))
                    onlyTheirs.insert(x);
            long explained = 0;
            for (const std::string& x : onlyTheirs) {
                if (x.size() > 6 && x.substr(x.size() - 6) == "direct" &&
                    onlyOurs.count(x.substr(0, x.size() - 6) + "none")) {
                    ++explained;
                    ++tally.byRule["a direct name-tree value its tree's class does not take: no handle"];
                }
            }
            if (explained != static_cast<long>(onlyTheirs.size()) || onlyOurs.size() != onlyTheirs.size())
                fail("name", std::to_string(onlyOurs.size()) + " entries only ours (" +
                                 (onlyOurs.empty() ? std::string() : *onlyOurs.begin()) + "), " +
                                 std::to_string(onlyTheirs.size()) + " only the oracle's (" +
                                 (onlyTheirs.empty() ? std::string() : *onlyTheirs.begin()) + ")");
        }
    }
    for (const char* kind : {"failure", "catalog"}) {
        const DocumentLevelCorpusLines lines = get(ours, kind);
        if (!lines.empty() && !known(kind)) {
            for (const auto& line : lines)
                fail(kind, DocumentLevelCorpusText(line));
        }
    }
}

TEST(DocumentLevelCorpus, ListingsAgreeWithPikepdfQpdfAndPdfinfo)
{
    const auto oracle = DocumentLevelCorpusReadOracle();
    ASSERT_FALSE(oracle.empty()) << ADP_DOCUMENT_ORACLE_DIR;
    const auto passwords = COS::Testing::ReadPasswords(COS::Testing::CorpusDir());
    std::vector<std::string> files;
    std::vector<std::vector<std::string>> args;
    for (const auto& [rel, lines] : oracle) {
        files.push_back(rel);
        args.push_back({"--document", (COS::Testing::CorpusDir() / rel).string()});
        if (const auto pw = passwords.find(rel); pw != passwords.end() && !pw->second.empty())
            args.back().push_back(pw->second);
    }
    const fs::path scratch = fs::path(PLOTMERE_BINARY_DIR) / "document-probe";
    const std::vector<COS::Testing::ProbeResult> results = COS::Testing::RunProbes(
        CORPUS_PROBE_PATH, args, scratch, Folian::Testing::CpuLimit(kDocumentLevelCorpusProbeCpuSeconds),
        Folian::Testing::ChildJobs(CORPUS_CHILDREN));
    DocumentLevelCorpusTally tally;
    long unopened = 0, walked = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (results[i].ExitCode == 1) {
            ++unopened;
            continue;
        }
        if (results[i].End != COS::Testing::ProbeResult::Exited || results[i].ExitCode != 0) {
            ADD_FAILURE() << files[i] << ": the probe ended in " << results[i].Outcome() << " " << results[i].Death;
            continue;
        }
        ++walked;
        DocumentLevelCorpusCompare(files[i], DocumentLevelCorpusReadListing(COS::Testing::ProbeOutput(scratch, i)),
                                   oracle.at(files[i]), tally);
    }
    std::cout << "document level: " << walked << " files walked, " << unopened << " not opened; compared:";
    for (const auto& [kind, count] : tally.compared)
        std::cout << " " << kind << " " << count;
    std::cout << "\n";
    for (const auto& [rule, count] : tally.byRule)
        std::cout << "  " << count << "  " << rule << "\n";
    // The walk compared something of every kind it lists.
    for (const char* kind : {"outline", "qoutline", "moutline", "label", "ocg", "struct", "pstruct", "name",
                             "metadata", "mmeta", "entry"})
        EXPECT_GT(tally.compared[kind], 0) << kind;
}

std::unique_ptr<Document> DocumentLevelCorpusOpen(const fs::path& path)
{
    Quelm::WString wide;
    Quelm::U8ToU16(path.string(), wide);
    return std::make_unique<Document>(std::make_shared<IO::File>(wide),
                                      std::make_shared<COS::StandardSecurityHandler>(""), nullptr);
}

// Every indirect object the walk built, written back into a copy of its
// file: qpdf checks the copy clean, and the copy walks to the same listing
// and the same written objects.
TEST(DocumentLevelCorpus, WrittenObjectsSpliceCleanAndReadBack)
{
    const fs::path corpus = COS::Testing::CorpusDir();
    long files = 0, objects = 0;
    for (const auto& [rel, entry] : COS::Testing::ReadManifest(corpus)) {
        if (entry.QpdfCheck != "ok" || entry.Encrypted)
            continue;
        SCOPED_TRACE(rel);
        std::unique_ptr<Document> document;
        try {
            document = DocumentLevelCorpusOpen(corpus / rel);
        } catch (const Quelm::Errors&) {
            continue; // the refusals, which the corpus walk judges
        }
        Testing::DocumentWalk walk;
        walk.KeepWritten = true;
        Testing::WalkDocumentLevel(*document, walk);
        if (walk.Written.empty())
            continue;
        const std::string original = COS::Testing::ReadFileBytes(corpus / rel);
        // The update's Size: one past the highest object of the file and of
        // the update.
        std::int64_t size = 0;
        std::vector<COS::ObjID> ids;
        document->GetFileDocument().GetIndirectObjectIDs(ids);
        for (const COS::ObjID& id : ids)
            size = std::max(size, id.Number + 1);
        for (const auto& [id, object] : walk.Written)
            size = std::max(size, id.Number + 1);
        const fs::path copy = COS::Testing::FixtureDir("document_write_back") / (std::to_string(files) + ".pdf");
        COS::Testing::WriteFileBytes(copy, Testing::Spliced(original, document->GetFileDocument(), walk.Written, size));
        ++files;
        objects += static_cast<long>(walk.Written.size());
        // qpdf counts the update's Size against the highest object in use,
        // which the file layer does not tell: that warning alone is allowed.
        const auto check = COS::Testing::RunCommand("qpdf --check " + COS::Testing::Quote(copy.string()) + " 2>&1");
        std::istringstream output(check.Output);
        bool onlySize = true;
        for (std::string line; std::getline(output, line);) {
            if (line.rfind("WARNING:", 0) == 0 && line.find("reported number of objects") == std::string::npos)
                onlySize = false;
        }
        EXPECT_TRUE(onlySize) << check.Output;
        if (check.Status == 0)
            EXPECT_NE(check.Output.find("No syntax or stream encoding errors found"), std::string::npos) << check.Output;
        else
            EXPECT_EQ(check.Status, 3) << check.Output;
        auto again = DocumentLevelCorpusOpen(copy);
        Testing::DocumentWalk reread;
        reread.KeepWritten = true;
        Testing::WalkDocumentLevel(*again, reread);
        EXPECT_EQ(reread.Lines, walk.Lines);
        std::map<std::int64_t, std::string> forms;
        for (const auto& [id, object] : reread.Written)
            forms[id.Number] = COS::Testing::Dump(object);
        for (const auto& [id, object] : walk.Written)
            EXPECT_EQ(forms[id.Number], COS::Testing::Dump(object)) << id.Number;
    }
    std::cout << "document level write-back: " << objects << " objects in " << files << " spliced copies\n";
    EXPECT_GT(files, 50);
}

} // namespace
} // namespace Zorvane::Folian::ADP
