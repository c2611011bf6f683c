/*
 * Checks that typed PDF values read from a corpus agree with answers that other tools have stored
 * in tab-separated files. Both tests load such a table, open each document through the same
 * password-trying helper, turn what the typed classes read into plain text and compare it with the
 * table. The date test works row by row with one document kept open. The name tree test groups
 * rows by file and tree, then walks the typed nodes depth first and also checks each node it has
 * an original for against what it would write back. Lower limits on row and result counts make a
 * run with missing tables fail instead of passing with nothing compared.
 */
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "folian/adp/values/Date.h"
#include "folian/adp/core/Document.h"
#include "folian/adp/interactive/Dictionary_Action.h"
#include "folian/adp/interactive/Dictionary_Annotation.h"
#include "folian/adp/interactive/Dictionary_FileSpecification.h"
#include "folian/adp/values/NameTree.h"
#include "folian/cos/Document.h"
#include "folian/cos/File.h"
#include "folian/cos/Object.h"
#include "folian/cos/TextString.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "folian/filters/corpus/CorpusFiles.h"
#include "quelm/Text.h"

// The typed values of every corpus file against two outside readers, whose
// answers testing/info_and_trees_oracle.py writes into the build folder
// first (a CTest fixture): the information dictionary's dates against
// `pdfinfo -isodates`, under two zones, and the EmbeddedFiles and Dests name
// trees against pikepdf's NameTree.

namespace Zorvane::Folian::ADP {
namespace {

using COS::Testing::CorpusDir;
using COS::Testing::Dump;

// A table that cannot be opened gives no rows, which both tests catch with their first assertion.
// Empty fields in the middle of a line are kept, but an empty last field is lost: "a\t\tb" gives
// three fields and "a\t" only one, so the width checks in the tests need a non-empty last column.
std::vector<std::vector<std::string>> ReadTsv(const std::string& name)
{
    std::ifstream in(std::string(ADP_CORPUS_ORACLE_DIR) + "/" + name);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::stringstream s(line);
        for (std::string field; std::getline(s, field, '\t');)
            fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

// The document, opened with each known password in turn; null when none
// opens it.
std::unique_ptr<Document> Open(const std::string& rel, const std::multimap<std::string, std::string>& passwords)
{
    Quelm::WString path;
    Quelm::U8ToU16((CorpusDir() / rel).string(), path);
    // Unencrypted, then the empty user password, then the known ones.
    std::vector<std::shared_ptr<COS::SecurityHandler>> handlers{nullptr,
                                                                std::make_shared<COS::StandardSecurityHandler>("")};
    // A file may have several listed passwords, hence the multimap; a file with none gives an
    // empty range and only the first two handlers are tried.
    const auto [from, to] = passwords.equal_range(rel);
    for (auto it = from; it != to; ++it)
        handlers.push_back(std::make_shared<COS::StandardSecurityHandler>(it->second));
    // The first handler that works wins. Each attempt builds a new file object, and only
    // Quelm::Errors moves on to the next handler; another exception type would leave the function.
    for (const auto& handler : handlers) {
        try {
            return std::make_unique<Document>(std::make_shared<IO::File>(path), handler, nullptr);
        } catch (const Quelm::Errors& e) {
            if (getenv("ADP_CORPUS_VERBOSE"))
                std::fprintf(stderr, "%s: %s %s %d\n", rel.c_str(), e.back().Code.c_str(), e.back().Function,
                             e.back().Line);
        }
    }
    return nullptr;
}

// pdfinfo's ISO form of a date.
std::string Iso(const DAL::Date& d)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", d.GetYear(), d.GetMonth(), d.GetDay(),
                  d.GetHour(), d.GetMinute(), d.GetSecond());
    std::string iso = text;
    if (d.GetOffsetHours() == 0 && d.GetOffsetMinutes() == 0)
        return iso + "Z";
    // The hours carry the sign except when they are 0, where only the west flag can tell -00:30
    // from +00:30. Hours 0, minutes 30 and west gives "-00:30"; hours -8 and minutes 0 gives
    // "-08", since zero minutes are left out.
    const bool west = d.GetOffsetHours() < 0 || d.GetOffsetWest();
    std::snprintf(text, sizeof text, "%c%02d", west ? '-' : '+', std::abs(d.GetOffsetHours()));
    iso += text;
    if (d.GetOffsetMinutes() != 0) {
        std::snprintf(text, sizeof text, ":%02d", d.GetOffsetMinutes());
        iso += text;
    }
    return iso;
}

// Gives "-" when the information dictionary or the key is missing or has the wrong type. That text
// is compared with the table like a date, so an absent date must be absent on both sides.
std::string InfoDate(Document& doc, const char* key)
{
    const COS::ObjID id = doc.GetFileDocument().GetInfoID();
    if (!id.IsValid() || !doc.GetFileDocument().CheckIfObjectIDExists(id))
        return "-";
    const COS::ObjectPtr info = doc.GetCOSObject(id);
    if (!info || !info->IsDictionary())
        return "-";
    const COS::ObjectPtr value = ResolveObject(&doc, info->Entries.Get(key), false);
    if (!value || !value->IsString())
        return "-";
    // The typed value the engine reads, through the access layer's copy.
    return Iso(DAL::Date(SwapablePtr<ADP::Date>(new ADP::Date(&doc, value))));
}

// Sets the TZ variable for the whole process and puts the earlier state back when the scope ends,
// also when a failed assertion returns early. The tzset calls make the C library take up each
// change.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone)
    {
        // The value is copied into a string because the pointer from getenv may no longer be valid
        // once setenv has run.
        if (const char* saved = std::getenv("TZ"))
            saved_ = saved, had_ = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedZone()
    {
        if (had_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string saved_;
    // Tells a TZ that was unset from one that was set but empty, so the destructor can restore
    // either.
    bool had_ = false;
};

TEST(ValuesCorpus, InformationDatesEqualPdfinfo)
{
    const auto rows = ReadTsv("dates.tsv");
    ASSERT_GT(rows.size(), 600u) << "the oracle fixture did not run";
    const auto passwords = COS::Testing::ReadPasswords(CorpusDir());
    // POSIX offsets count westwards, so "XST-00:30" is a zone 30 minutes east of UTC. A zone label
    // in the table that is not listed here makes zones.at throw.
    const std::map<std::string, const char*> zones{{"utc", "UTC0"}, {"half", "XST-00:30"}};
    std::unique_ptr<Document> open;
    std::string openFile;
    int compared = 0, notRead = 0;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 4u);
        const std::string& rel = row[0];
        const std::string& expected = row[3];
        if (expected == "!")
            continue; // pdfinfo cannot read the file either
        // Rows come file by file; one document is open at a time.
        if (openFile != rel) {
            // Released before the next open; plain assignment would keep the old document alive
            // until the new one is built.
            open.reset();
            open = Open(rel, passwords);
            // Recorded even when opening failed, so the remaining rows of a refused file do not
            // try every password again.
            openFile = rel;
        }
        Document* doc = open.get();
        if (!doc) {
            // What the file layer refuses on purpose (AES-256, PDF 2.0) or
            // for damage; its own corpus test covers opening.
            if (row[1] == "CreationDate" && row[2] == "utc")
                std::printf("not opened: %s\n", rel.c_str());
            ++notRead;
            continue;
        }
        // Must be in place before InfoDate, which builds a new date value on each call; the
        // document itself stays open across zone changes.
        ScopedZone zone(zones.at(row[2]));
        std::string ours = InfoDate(*doc, row[1].c_str());
        // pdfinfo writes a "Z" followed by an offset as it stands; the
        // offset after "Z" means nothing, and it is UTC here.
        std::string theirs = expected;
        const std::size_t z = theirs.find('Z');
        // For example "2017-01-01T00:00:00Z+01" is cut to "2017-01-01T00:00:00Z", while a text
        // that ends in "Z" is left alone.
        if (z != std::string::npos && z + 1 < theirs.size())
            theirs.resize(z + 1);
        // pdfinfo reads a last field of one digit; the PDF date reader
        // reads two-character fields only ("2017124" is 1 December).
        if (rel == "pdfjs/issue9252.pdf" && row[1] == "CreationDate") {
            // Pins the outside reader's answer, so the exception shows up if that answer ever
            // changes.
            EXPECT_EQ(theirs, "2017-12-04T00:00:00Z");
            theirs = "2017-12-01T00:00:00Z";
        }
        EXPECT_EQ(ours, theirs) << rel << " " << row[1] << " in zone " << row[2];
        ++compared;
    }
    std::printf("compared %d dates; %d rows of files the file layer refuses\n", compared, notRead);
    EXPECT_GT(compared, 1200);
}

std::string Hex(const std::string& bytes)
{
    std::string out;
    char two[3];
    for (const char c : bytes) {
        // Without the cast a negative char would be widened with its sign and byte e9 would come
        // out as "ff" in the three-byte buffer.
        std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
        out += two;
    }
    return out;
}

// A name as pikepdf reports it: the text string, in UTF-8.
std::string NameHex(const std::string& name)
{
    // Decoding first makes the result independent of how the file encoded the name: an e with
    // acute accent gives "c3a9" from either PDFDocEncoding or UTF-16.
    Quelm::WString text;
    COS::TextStringDecode(name, text, false);
    std::string utf8;
    Quelm::U16ToU8(text, utf8);
    return Hex(utf8);
}

template <class Handle>
std::string ValueId(const Handle& h)
{
    return h.IsIndirect() ? std::to_string(h.GetObjID().Number) + " " + std::to_string(h.GetObjID().Generation)
                          : "direct";
}

// Kids, Names and Limits of a node in a form that the file's node and the
// written one share: references as written, names and limits as bytes.
std::string Shape(Document& doc, const COS::Object& node)
{
    std::string shape;
    const auto resolved = [&](const COS::ObjectPtr& o) { return ResolveObject(&doc, o, true); };
    // An empty Kids or Names array counts as absent, so leaving it out when writing is no
    // difference.
    if (const COS::ObjectPtr kids = resolved(node.Entries.Get("Kids")); kids && !kids->Elements.Empty()) {
        shape += "K";
        for (const COS::ObjectPtr& kid : kids->Elements)
            shape += " " + (kid->IsReference() ? Dump(kid) : std::string("direct"));
    }
    if (const COS::ObjectPtr names = resolved(node.Entries.Get("Names")); names && !names->Elements.Empty()) {
        shape += " N";
        // Names alternates keys and values; the bound ignores a last key without a value. A key
        // "a" with a direct value adds " 61=direct".
        for (std::size_t i = 0; i + 1 < names->Elements.Size(); i += 2) {
            shape += " " + Hex(resolved(names->Elements[i])->Text);
            const COS::ObjectPtr& value = names->Elements[i + 1];
            shape += "=" + (value->IsReference() ? Dump(value) : std::string("direct"));
        }
    }
    if (const COS::ObjectPtr limits = resolved(node.Entries.Get("Limits"))) {
        shape += " L";
        for (const COS::ObjectPtr& limit : limits->Elements)
            shape += " " + Hex(resolved(limit)->Text);
    }
    return shape;
}

template <class Node>
struct Walker {
    Document& doc;
    std::vector<std::pair<std::string, std::string>> names; // hex name, value id
    // Shared by the whole walk, so an indirect node reached twice, or through a cycle, is read
    // once. Direct nodes have no ID to record and are bounded by the depth limit alone.
    std::set<COS::ObjID> seen;
    int nodes = 0;

    void Walk(const SwapablePtr<Node>& handle, const COS::ObjectPtr& direct, int depth)
    {
        if (!handle.IsSet() || depth > 64)
            return;
        COS::ObjectPtr original = direct;
        if (handle.IsIndirect()) {
            if (!seen.insert(handle.GetObjID()).second)
                return;
            original = doc.GetCOSObject(handle.GetObjID());
        }
        // Held while its kids load, which may evict it.
        Memory::AutoLockPtr lock(handle);
        const Node& node = *handle.operator->();
        ++nodes;
        if (original) {
            EXPECT_EQ(Shape(doc, *node.SaveSerialize()), Shape(doc, *original)) << "node " << Dump(original);
        }
        // A node's own names come before those of its kids, in stored order. The test compares
        // whole vectors, so this order is part of the result.
        for (const auto& entry : node.names)
            names.emplace_back(NameHex(entry.name), Id(entry));
        // A direct kid is passed without its original, so its names are collected but its written
        // shape is not compared.
        for (const auto& kid : node.kids)
            Walk(kid, nullptr, depth + 1);
    }

    template <class Entry>
    static std::string Id(const Entry& entry)
    {
        // Chosen at compile time: entries with a single value member use it, the others hold three
        // alternatives of which the first one set is used.
        if constexpr (requires { entry.value; }) {
            return ValueId(entry.value);
        } else {
            if (entry.first.IsSet())
                return ValueId(entry.first);
            if (entry.second.IsSet())
                return ValueId(entry.second);
            return ValueId(entry.third);
        }
    }
};

using FilesNode = Dictionary_NameTreeNode<SwapablePtr<Dictionary_FileSpecification>>;
using DestsNode =
    Dictionary_NameTreeNode3<SwapablePtr<Destination>, SwapablePtr<Dictionary_Destination>, SwapablePtr<Dictionary_Action>>;

template <class Node>
std::vector<std::pair<std::string, std::string>> ReadTree(Document& doc, const char* tree, int& nodes)
{
    const COS::ObjectPtr catalog = doc.GetCOSObject(doc.GetFileDocument().GetRootID());
    const COS::ObjectPtr names = ResolveObject(&doc, catalog->Entries.Get("Names"), true);
    if (!names || !names->IsDictionary())
        return {};
    const COS::ObjectPtr root = names->Entries.Get(tree);
    Walker<Node> walker{doc, {}, {}, 0};
    // A direct root is handed over for the shape check; for a reference the walker fetches the
    // original by its ID.
    walker.Walk(SwapablePtr<Node>(&doc, root), root && !root->IsReference() ? root : nullptr, 0);
    nodes = walker.nodes;
    return walker.names;
}

TEST(ValuesCorpus, NameTreesEqualPikepdf)
{
    const auto rows = ReadTsv("trees.tsv");
    ASSERT_FALSE(rows.empty()) << "the oracle fixture did not run";
    std::map<std::pair<std::string, std::string>, std::vector<std::pair<std::string, std::string>>> expected;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 5u);
        ASSERT_NE(row[1], "error") << row[0] << ": pikepdf could not walk a tree (" << row[4] << ")";
        // Appending keeps the table's row order within each tree, which the comparison below
        // relies on.
        expected[{row[0], row[1]}].emplace_back(row[3], row[4]);
    }
    const auto passwords = COS::Testing::ReadPasswords(CorpusDir());
    std::size_t names = 0;
    for (const auto& [key, pikepdf] : expected) {
        const auto& [rel, tree] = key;
        SCOPED_TRACE(rel + " " + tree);
        auto doc = Open(rel, passwords);
        if (!doc) {
            std::printf("not opened: %s\n", rel.c_str());
            continue;
        }
        int nodes = 0;
        const auto ours = tree == "Dests" ? ReadTree<DestsNode>(*doc, "Dests", nodes)
                                          : ReadTree<FilesNode>(*doc, "EmbeddedFiles", nodes);
        // Catches a tree that was never entered; the count stays 0 when ReadTree finds no Names
        // dictionary.
        EXPECT_GT(nodes, 0);
        EXPECT_EQ(ours, pikepdf);
        names += ours.size();
    }
    EXPECT_GT(names, 1000u);
}

} // namespace
} // namespace Zorvane::Folian::ADP
