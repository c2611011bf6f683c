/*
 * Reads back the expected answers for one file, walks that file's page tree through the typed
 * classes and collects each disagreement as text. The test picks files from the manifest, has
 * PagesReadOracle parse the expected lists, and calls PagesWalk twice: a full walk with the
 * comparisons, then a short one under a tighter stream limit. PagesWalk returns a FileResult and
 * raises no test failure itself, so the test decides what counts as refused, failed or merely
 * counted. Resource names and dictionary keys are compared as hex text on both sides, and pages
 * are numbered from 1.
 */
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include <gtest/gtest.h>

#include "folian/adp/structure/Dictionary_Catalog.h"
#include "folian/adp/structure/Dictionary_InteractiveForm.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/structure/Dictionary_PageTreeNode.h"
#include "folian/adp/structure/Dictionary_Resource.h"
#include "folian/adp/core/Document.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/cos/File.h"
#include "folian/cos/Object.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/filters/corpus/CorpusFiles.h"
#include "quelm/Limits.h"
#include "quelm/Text.h"

// The page tree of every corpus file that qpdf checks as ok (and that is
// not encrypted), reached through the typed catalog, against two outside
// readers whose answers testing/list_pages.py writes first (a CTest
// fixture): the page count against the manifest's qpdf count, MediaBox and
// Rotate (inherited) against `pdfinfo -box`, and each page's own resource
// names and objects against pikepdf. Every catalog, node, page, resource
// dictionary, form and field reached writes itself back and reads back
// alike, and a walk with one loaded stream allowed gives the same pages.

namespace Zorvane::Folian::ADP {
namespace {

namespace fs = std::filesystem;
using COS::Testing::Dump;

struct OraclePage {
    int rotate = 0;
    // Left, bottom, right, top, the order in which PagesWalk lays out llx, lly, urx and ury, since
    // the two arrays are compared index by index.
    double box[4] = {0, 0, 0, 0};
    bool hasBox = false;
};
using ResourceKey = std::tuple<int, std::string, std::string, std::int64_t, int>; // page, category, name, id

// What the outside readers said about one file. Page numbers start at 1 in all three members; in
// keys, two further entries stand outside the pages: 0 holds the catalog's keys and -1 the root
// node's.
struct PagesOracle {
    std::map<int, OraclePage> pages;
    std::set<ResourceKey> resources;
    // page -> the page dictionary's keys (hex).
    std::map<int, std::set<std::string>> keys;
};

// Parses one record per line, chosen by its first word; a line of another kind is skipped. A page
// without a box or key record gets no entry in that map, and PagesWalk then leaves out the
// matching comparison for it.
PagesOracle PagesReadOracle(const std::string& file)
{
    // The list files lie flat in one folder, so each slash of the relative path becomes two
    // underscores: "a/b.pdf" is looked up as "a__b.pdf.txt". The writer of the lists must use the
    // same rule.
    std::string name = file;
    for (char& c : name) {
        if (c == '/')
            c = '\x01';
    }
    std::string flat;
    for (char c : name)
        flat += c == '\x01' ? std::string("__") : std::string(1, c);
    std::ifstream in(std::string(ADP_PAGE_LISTS_DIR) + "/" + flat + ".txt");
    PagesOracle oracle;
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        std::string kind;
        s >> kind;
        if (kind == "box") {
            int page = 0;
            OraclePage p;
            // The rotation stands before the four box numbers on the line, so the order of these
            // reads is the file format.
            s >> page >> p.rotate >> p.box[0] >> p.box[1] >> p.box[2] >> p.box[3];
            p.hasBox = true;
            oracle.pages[page] = p;
        } else if (kind == "res") {
            int page = 0, generation = 0;
            std::int64_t number = 0;
            std::string category, hex;
            // The name is kept as the hex it is written in, never decoded, because a name may hold
            // bytes that would break a format split at spaces. A number of 0 stands for a direct
            // object, as in AddEntries.
            s >> page >> category >> hex >> number >> generation;
            oracle.resources.emplace(page, category, hex, number, generation);
        } else if (kind == "key") {
            int page = 0;
            std::string hex;
            s >> page >> hex;
            oracle.keys[page].insert(hex);
        }
    }
    return oracle;
}

// Two lowercase digits for each byte, high half first: "Type" gives "54797065". The lists must use
// lowercase as well, since the texts are compared as they are.
std::string PagesHex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: as a signed char, a byte of 0x80 or more would be negative and
    // its shift would index outside the digits.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

template <class Map>
void AddEntries(std::set<ResourceKey>& out, int page, const char* category, const Map& entries)
{
    for (const auto& [key, handle] : entries) {
        // A direct value has no object number, so it keeps 0 and 0 and is matched by page,
        // category and name alone.
        std::int64_t number = 0;
        int generation = 0;
        if (handle.IsIndirect()) {
            number = handle.GetObjID().Number;
            generation = handle.GetObjID().Generation;
        }
        out.emplace(page, category, PagesHex(key), number, generation);
    }
}

// Gathers a page's resources into the same tuple form as the expected ones. Pattern, XObject and
// Properties are stored in several maps by the class that reads the value; these go in under one
// category name, because the expected lists do not make that split.
std::set<ResourceKey> ResourceSet(int page, const Dictionary_Resource& r)
{
    std::set<ResourceKey> out;
    AddEntries(out, page, "ExtGState", r.ExtGState.entries);
    AddEntries(out, page, "ColorSpace", r.ColorSpace.entries);
    AddEntries(out, page, "Pattern", r.Pattern.firstEntries);
    AddEntries(out, page, "Pattern", r.Pattern.secondEntries);
    AddEntries(out, page, "Shading", r.Shading.entries);
    AddEntries(out, page, "XObject", r.XObject.firstEntries);
    AddEntries(out, page, "XObject", r.XObject.secondEntries);
    AddEntries(out, page, "XObject", r.XObject.thirdEntries);
    AddEntries(out, page, "Font", r.Font.entries);
    AddEntries(out, page, "Properties", r.Properties.firstEntries);
    AddEntries(out, page, "Properties", r.Properties.secondEntries);
    AddEntries(out, page, "Properties", r.Properties.thirdEntries);
    return out;
}

// Written, read back and written again: the same text.
template <class T>
bool RoundTrips(Document* document, const T& typed, std::string& written)
{
    const COS::ObjectPtr first = typed.SaveSerialize();
    // The second object is built from the serialised form, not copied from the first, so a value
    // that is written in a form its own constructor reads differently shows up in the second dump.
    const T again(document, first);
    // Set before the comparison, so the caller has the first dump even when the result is false;
    // PagesWalk keeps it as the page's dump.
    written = Dump(first);
    return Dump(again.SaveSerialize()) == written;
}

// The outcome of one PagesWalk. When the walk ends in an exception, error is set and the other
// members keep what was gathered up to that point.
struct FileResult {
    std::size_t pages = 0;
    std::string error;
    // The low-level layer's own refusals of a file (see DocumentCorpus).
    bool refused = false;
    // Disagreements that do not stop the walk; the test puts the file name before each.
    std::vector<std::string> problems;
    std::vector<std::string> pageDumps;
    // Typed objects that existed once the catalog was read but before its page tree was followed;
    // the test expects exactly 1, the catalog.
    std::size_t builtAfterCatalog = 0;
    std::size_t resourceEntries = 0, oracleEntries = 0;
    // Page keys the class knows that were in the file but not written back
    // (a value of a kind the key does not take).
    std::size_t droppedKeys = 0;
};

// The page keys whose loss is counted in droppedKeys. "Type" is left out, as it is written in any
// case, and a key of the file that is not listed here is passed over without being counted.
const char* const kPageKeys[] = {"Parent", "LastModified", "Resources", "MediaBox", "CropBox", "BleedBox",
                                 "TrimBox", "ArtBox", "BoxColorInfo", "Contents", "Rotate", "Group", "Thumb", "B",
                                 "Dur", "Trans", "Annots", "AA", "Metadata", "PieceInfo", "StructParents", "ID",
                                 "PZ", "SeparationInfo", "Tabs", "TemplateInstantiated", "PresSteps", "UserUnit",
                                 "VP"};

// Looks at the untyped object behind the handle, so the answer does not depend on the class the
// typed layer chose. The result is "?" when the object cannot be loaded and empty when it has no
// Subtype name. Callers must pass an indirect handle, as the lookup goes by object number.
std::string Subtype(Document* document, const Memory::SwapablePtrBase& handle)
{
    COS::Object reference(COS::ObjectKind::Reference, handle.GetObjID());
    COS::ObjectPtr target;
    if (document->GetCOSObject(reference, target).HasErrors() || !target)
        return "?";
    const COS::ObjectPtr subtype = target->Entries.Get("Subtype");
    return subtype && subtype->IsName() ? subtype->Text : "";
}

// Written keys are all keys of the file, "Type" (and a node's required
// ones) aside: unknown keys are dropped by design, nothing is invented.
void CheckKeys(const COS::ObjectPtr& written, const std::set<std::string>& read, const std::string& what,
               std::vector<std::string>& problems)
{
    for (const COS::Dictionary::Entry& entry : written->Entries) {
        if (entry.Key != "Type" && !read.count(PagesHex(entry.Key)))
            problems.push_back(what + " writes the key " + entry.Key + " that was not read");
    }
}

// With full set, checks the catalog, root node, pages, resources and form against the oracle.
// Without it, only the page count, the page round trips and the page dumps are produced, which is
// all that the second walk needs. Exceptions of type Quelm::Errors end the walk and are turned
// into the result's error.
FileResult PagesWalk(const std::string& file, const PagesOracle& oracle, bool full)
{
    FileResult result;
    Quelm::WString path;
    Quelm::U8ToU16((COS::Testing::CorpusDir() / file).string(), path);
    try {
        Document document(std::make_shared<IO::File>(path), nullptr, nullptr);
        Document* d = &document;
        SwapablePtr<Dictionary_Catalog> catalog = document.GetCatalog();
        const SwapablePtr<Dictionary_PageTreeNode> root = catalog->Pages;
        // Must stay between taking the Pages handle and the first use of root: following that
        // handle builds the root node, and the count would then no longer show whether opening the
        // catalog alone was lazy.
        result.builtAfterCatalog = DocumentProbe::BuiltRecords(document);
        std::string written;
        if (full && !RoundTrips(d, *catalog.operator->(), written))
            result.problems.push_back("catalog write-back differs");
        if (full && oracle.keys.count(0))
            CheckKeys(catalog->SaveSerialize(), oracle.keys.at(0), "the catalog", result.problems);
        // Leaves come in page order and carry MediaBox and Rotate with inheritance applied, so the
        // checks below read those two from the leaf and not from the page.
        const std::vector<PageTreeLeaf> leaves = CollectPages(root);
        result.pages = leaves.size();
        if (full && root) {
            SwapablePtr<Dictionary_PageTreeNode> node = root;
            if (!RoundTrips(d, *node.operator->(), written))
                result.problems.push_back("root node write-back differs");
            if (oracle.keys.count(-1))
                CheckKeys(node->SaveSerialize(), oracle.keys.at(-1), "the root node", result.problems);
        }
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            const int number = static_cast<int>(i + 1);
            SwapablePtr<Dictionary_Page> page = leaves[i].page;
            Dictionary_Page* typed = page.operator->();
            std::string dump;
            if (!RoundTrips(d, *typed, dump))
                result.problems.push_back("page " + std::to_string(number) + " write-back differs");
            // Added even when the round trip failed, so that index i is page i + 1 in both walks
            // and the two lists can be compared whole.
            result.pageDumps.push_back(dump);
            if (!full)
                continue;
            // Written keys against pikepdf's: nothing invented, the known
            // keys kept (unknown ones are dropped by design, "Type" is
            // always written).
            if (const auto k = oracle.keys.find(number); k != oracle.keys.end()) {
                const COS::ObjectPtr written = typed->SaveSerialize();
                std::set<std::string> ourKeys;
                for (const COS::Dictionary::Entry& entry : written->Entries)
                    ourKeys.insert(PagesHex(entry.Key));
                for (const std::string& key : ourKeys) {
                    if (key != PagesHex("Type") && !k->second.count(key))
                        result.problems.push_back("page " + std::to_string(number) + " writes a key not read");
                }
                for (const char* key : kPageKeys) {
                    // A UserUnit of 1.0 may be in the file and yet not be written, as it is the
                    // default; that is no loss and is not counted.
                    if (k->second.count(PagesHex(key)) && !ourKeys.count(PagesHex(key)) &&
                        !(std::string(key) == "UserUnit" && typed->UserUnit == 1.0))
                        ++result.droppedKeys;
                }
            }
            const auto o = oracle.pages.find(number);
            if (o != oracle.pages.end() && leaves[i].MediaBox) {
                const Rectangle& box = *SwapablePtr<Rectangle>(leaves[i].MediaBox).operator->();
                const double ours[4] = {box.llx.AsReal(), box.lly.AsReal(), box.urx.AsReal(), box.ury.AsReal()};
                // Rounding to two decimals moves a value by at most 0.005, so 0.006 leaves a
                // little room for floating point: 595.276 against a printed 595.28 differs by
                // 0.004 and passes. The first side that differs ends the loop, giving one problem
                // per box.
                for (int k = 0; k < 4; ++k) {
                    // pdfinfo prints two decimals.
                    if (std::fabs(ours[k] - o->second.box[k]) > 0.006) {
                        result.problems.push_back("page " + std::to_string(number) + " MediaBox " +
                                                  std::to_string(ours[k]) + " vs " +
                                                  std::to_string(o->second.box[k]));
                        break;
                    }
                }
            }
            if (o != oracle.pages.end()) {
                std::int64_t rotate = leaves[i].Rotate ? SwapablePtr<Integer>(leaves[i].Rotate)->value : 0;
                // Brings the angle into 0 to 359. The remainder keeps the sign in C++, hence the
                // added turn: -90 stays -90, becomes 270 and remains 270, while 450 gives 90, then
                // 450, then 90.
                rotate = ((rotate % 360) + 360) % 360;
                // A rotation that is not a multiple of 90 is a file's error;
                // poppler rounds it.
                if (rotate % 90 == 0 && rotate != o->second.rotate)
                    result.problems.push_back("page " + std::to_string(number) + " Rotate " +
                                              std::to_string(rotate) + " vs " + std::to_string(o->second.rotate));
            }
            // Only the page's own dictionary is compared, since the expected entries are also each
            // page's own; resources inherited from a node are not looked at here.
            if (typed->Resources) {
                SwapablePtr<Dictionary_Resource> resources = typed->Resources;
                const Dictionary_Resource& r = *resources.operator->();
                if (!RoundTrips(d, r, written))
                    result.problems.push_back("page " + std::to_string(number) + " resources write-back differs");
                const std::set<ResourceKey> ours = ResourceSet(number, r);
                std::set<ResourceKey> theirs;
                for (const ResourceKey& key : oracle.resources) {
                    if (std::get<0>(key) == number)
                        theirs.insert(key);
                }
                // Summed over the pages and printed by the test; the gap between the two totals
                // shows how many entries the typed classes did not take, which is allowed.
                result.resourceEntries += ours.size();
                result.oracleEntries += theirs.size();
                // Ours may only lack the entries dropped for their kind.
                for (const ResourceKey& key : ours) {
                    if (!theirs.count(key))
                        result.problems.push_back("page " + std::to_string(number) + " resource " +
                                                  std::get<1>(key) + " " + std::get<2>(key) + " not in pikepdf");
                }
                for (const auto& [name, image] : r.XObject.firstEntries) {
                    if (image.IsIndirect() && Subtype(d, image) != "Image")
                        result.problems.push_back("image XObject " + name + " has another Subtype");
                }
                // A direct value has no object to look up and is taken as a form. Only a Subtype
                // that belongs to another kind of XObject is a problem, so a form without a
                // Subtype passes.
                for (const auto& [name, form] : r.XObject.thirdEntries) {
                    const std::string subtype = form.IsIndirect() ? Subtype(d, form) : "Form";
                    if (subtype == "Image" || subtype == "PS")
                        result.problems.push_back("form XObject " + name + " has Subtype " + subtype);
                }
            }
        }
        if (full && catalog->AcroForm) {
            SwapablePtr<Dictionary_InteractiveForm> form = catalog->AcroForm;
            if (!RoundTrips(d, *form.operator->(), written))
                result.problems.push_back("form write-back differs");
            const auto fields = form->Fields.items;
            for (SwapablePtr<Dictionary_InteractiveForm_Field> field : fields) {
                // Null entries of the array are skipped. Only the fields listed directly in the
                // form are visited, not their children.
                if (field && !RoundTrips(d, *field.operator->(), written))
                    result.problems.push_back("field write-back differs");
            }
        }
    } catch (const Quelm::Errors& errors) {
        result.error = errors.empty() ? "?" : errors.back().Code + " " + errors.back().Function;
        // A refusal is recognised by the Function and Line of the last error, so these values must
        // be kept in step with the constructor that raises it. If they drift apart, the file is
        // reported as a failure and no longer counted as refused.
        result.refused = !errors.empty() && std::string(errors.back().Function) ==
                                                "Zorvane::Folian::COS::Document::Document" &&
                         (errors.back().Line == 347 || errors.back().Line == 473);
    }
    return result;
}

TEST(PagesCorpus, PageTreesAgreeWithQpdfPdfinfoAndPikepdf)
{
    const fs::path corpus = COS::Testing::CorpusDir();
    const auto manifest = COS::Testing::ReadManifest(corpus);
    std::size_t files = 0, pages = 0, ours = 0, theirs = 0, lazy = 0, refused = 0, dropped = 0;
    std::vector<std::string> failures;
    for (const auto& [file, entry] : manifest) {
        if (entry.QpdfCheck != "ok" || entry.Encrypted)
            continue;
        ++files;
        const PagesOracle oracle = PagesReadOracle(file);
        const FileResult first = PagesWalk(file, oracle, true);
        // Tested before the error text, because a refused file has its error set too and would
        // otherwise be listed as a failure.
        if (first.refused) {
            ++refused;
            continue;
        }
        if (!first.error.empty()) {
            failures.push_back(file + ": " + first.error);
            continue;
        }
        pages += first.pages;
        ours += first.resourceEntries;
        theirs += first.oracleEntries;
        dropped += first.droppedKeys;
        lazy += first.builtAfterCatalog == 1;
        // The manifest keeps the count as text, so the comparison is between strings.
        if (std::to_string(first.pages) != entry.QpdfPages)
            failures.push_back(file + ": " + std::to_string(first.pages) + " pages, qpdf " + entry.QpdfPages);
        if (first.builtAfterCatalog != 1)
            failures.push_back(file + ": " + std::to_string(first.builtAfterCatalog) +
                               " typed objects built by opening the catalog");
        for (const std::string& p : first.problems)
            failures.push_back(file + ": " + p);
        // With one loaded stream allowed, every page comes back the same.
        Quelm::Limits limits = Quelm::GetLimits();
        // The other limits are carried over unchanged. The scoped object lives to the end of this
        // loop turn, so it covers the second walk but not the next file's first one.
        limits.loadedStreams = 1;
        Quelm::ScopedLimits scoped(limits);
        const FileResult swapped = PagesWalk(file, oracle, false);
        // A second walk cut short by an error has fewer dumps, so this comparison reports that
        // case as well.
        if (swapped.pageDumps != first.pageDumps)
            failures.push_back(file + ": pages differ when swapped");
    }
    std::printf("pages: %zu files (%zu refused by the file layer), %zu pages, %zu lazy catalogs; resource "
                "entries %zu of pikepdf's %zu; %zu known page keys of an unfit kind dropped\n",
                files, refused, pages, lazy, ours, theirs, dropped);
    // Reported after the summary, so one bad file does not keep the rest from being walked and
    // counted.
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
}

} // namespace
} // namespace Zorvane::Folian::ADP
