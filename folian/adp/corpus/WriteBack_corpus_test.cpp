#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/structure/Dictionary_Catalog.h"
#include "folian/adp/structure/Dictionary_InteractiveForm.h"
#include "folian/adp/structure/Dictionary_InteractiveForm_Field.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/structure/Dictionary_PageTreeNode.h"
#include "folian/adp/structure/Dictionary_Resource.h"
#include "folian/adp/core/Document.h"
#include "folian/cos/File.h"
#include "folian/cos/Object.h"
#include "folian/cos/TextString.h"
#include "folian/cos/testing/Canon.h"
#include "folian/filters/corpus/CorpusFiles.h"
#include "quelm/Text.h"

// What the typed catalog, page tree nodes, pages, resource dictionaries,
// interactive form and fields (from the form and the pages' widgets) write
// back, key by key, against pikepdf's reading of the same objects
// (testing/list_pages.py writes it first, a CTest fixture), on every corpus
// file that qpdf checks as ok and that is not encrypted. Both sides are in
// the shared canonical text; references stay references. A difference is
// allowed only when one of the named rules below explains it; each written
// dictionary's keys also come in the class's own order.

namespace Zorvane::Folian::ADP {
namespace {

namespace fs = std::filesystem;
using COS::Testing::Canon;

enum Kind { kCatalog, kNode, kPage, kResources, kForm, kField, kKinds };
const char* const kKindNames[kKinds] = {"catalog", "node", "page", "resources", "form", "field"};

// Keys in the order each class writes them.
const std::vector<std::string> kOrder[kKinds] = {
    {"Type", "Version", "Pages", "PageLabels", "Names", "Dests", "ViewerPreferences", "PageLayout", "PageMode",
     "Outlines", "Threads", "OpenAction", "AA", "URI", "AcroForm", "Metadata", "StructTreeRoot", "MarkInfo", "Lang",
     "SpiderInfo", "OutputIntents", "PieceInfo", "OCProperties", "Perms", "Legal", "Requirements", "Collection",
     "NeedsRendering", "ZorvStdFonts", "ZorvSysFonts", "DefaultGray", "DefaultRGB", "DefaultCMYK"},
    {"Type", "Parent", "Kids", "Count", "Resources", "MediaBox", "CropBox", "Rotate"},
    {"Type", "Parent", "LastModified", "Resources", "MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox",
     "BoxColorInfo", "Contents", "Rotate", "Group", "Thumb", "B", "Dur", "Trans", "Annots", "AA", "Metadata",
     "PieceInfo", "StructParents", "ID", "PZ", "SeparationInfo", "Tabs", "TemplateInstantiated", "PresSteps",
     "UserUnit", "VP"},
    {"ExtGState", "ColorSpace", "Pattern", "Shading", "XObject", "Font", "ProcSet", "Properties"},
    {"Fields", "NeedAppearances", "SigFlags", "CO", "DR", "DA", "Q", "XFA"},
    {"FT", "Parent", "Kids", "T", "TU", "TM", "Ff", "V", "DV", "AA", "DA", "Q", "DS", "RV", "Opt", "MaxLen", "TI", "I",
     "Lock", "SV", "Type", "Subtype", "Rect", "Contents", "P", "NM", "M", "F", "AP", "AS", "StructParent", "OC", "H",
     "MK", "A", "BS", "ZorvAPTemplate"},
};

std::string Unhex(const std::string& hex)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// ident -> key -> canonical value, as pikepdf reads the file; refs holds
// the object behind a reference where the class keeps the value itself.
struct WriteBackOracle {
    std::map<std::string, std::map<std::string, std::string>> values, refs;
    std::map<std::string, std::string> kinds;
};

WriteBackOracle WriteBackReadOracle(const std::string& file)
{
    std::string flat;
    for (char c : file)
        flat += c == '/' ? std::string("__") : std::string(1, c);
    std::ifstream in(std::string(ADP_PAGE_LISTS_DIR) + "/" + flat + ".txt");
    WriteBackOracle oracle;
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        std::string tag, a, b;
        s >> tag >> a >> b;
        if (tag == "obj") {
            oracle.kinds[b] = a;
            oracle.values[b];
        } else if (tag == "val" || tag == "ref") {
            std::string value;
            std::getline(s >> std::ws, value);
            (tag == "val" ? oracle.values : oracle.refs)[a][Unhex(b)] = value;
        }
    }
    return oracle;
}

std::string Ident(const COS::ObjID& id)
{
    return std::to_string(id.Number) + "." + std::to_string(id.Generation);
}

// One key on which the written form and pikepdf's differ; a side without
// the key is empty.
struct Difference {
    Kind kind;
    std::string key, ours, theirs;
    bool hasOurs, hasTheirs;
    // The whole written dictionary and pikepdf's, for rules that look at
    // other keys.
    const std::map<std::string, std::string>* written;
    const std::map<std::string, std::string>* read;
    // pikepdf's text of the object behind the file's reference, when the
    // class keeps that value itself; empty otherwise.
    std::string target;
};

bool Has(const std::map<std::string, std::string>& m, const char* key)
{
    return m.count(key) != 0;
}

bool IsKey(const Difference& d, Kind kind, std::initializer_list<const char*> keys)
{
    if (d.kind != kind)
        return false;
    for (const char* key : keys) {
        if (d.key == key)
            return true;
    }
    return false;
}

// The canonical text in tokens: << >> [ ] and the atoms between them.
std::vector<std::string> Tokens(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    auto pair = [&](std::size_t at) {
        return at + 1 < text.size() && (text[at] == '<' || text[at] == '>') && text[at + 1] == text[at];
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ') {
            ++i;
        } else if (pair(i)) {
            out.push_back(text.substr(i, 2));
            i += 2;
        } else if (c == '[' || c == ']') {
            out.emplace_back(1, c);
            ++i;
        } else if (c == '"') {
            const std::size_t end = std::min(text.find('"', i + 1), text.size() - 1);
            out.push_back(text.substr(i, end - i + 1));
            i = end + 1;
        } else {
            std::size_t j = i;
            while (j < text.size() && text[j] != ' ' && text[j] != '[' && text[j] != ']' && !pair(j))
                ++j;
            out.push_back(text.substr(i, j - i));
            i = j;
        }
    }
    return out;
}

bool AsNumber(const std::string& token, double& value)
{
    if (token.empty() || !(std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '-' || token[0] == '.'))
        return false;
    char* end = nullptr;
    value = std::strtod(token.c_str(), &end);
    return end && *end == '\0';
}

// The bytes of a canonical string token ("..." with \xNN escapes).
std::string StringBytes(const std::string& token)
{
    std::string out;
    for (std::size_t i = 1; i + 1 < token.size(); ++i) {
        if (token[i] == '\\' && i + 3 < token.size() && token[i + 1] == 'x') {
            out.push_back(static_cast<char>(std::stoi(token.substr(i + 2, 2), nullptr, 16)));
            i += 3;
        } else {
            out.push_back(token[i]);
        }
    }
    return out;
}

// How two canonical texts compare: equal, equal once reals are rounded to
// the writer's ten decimals, equal as decoded text strings (only where
// the key holds text), or different.
enum class Match { Equal, Reals, Text, Different };

Match CompareTexts(const std::string& ours, const std::string& theirs, bool text)
{
    const std::vector<std::string> a = Tokens(ours), b = Tokens(theirs);
    if (a.size() != b.size())
        return Match::Different;
    Match match = Match::Equal;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        double x = 0, y = 0;
        if (AsNumber(a[i], x) && AsNumber(b[i], y) && std::fabs(x - y) <= 0.5e-10 + 1e-15 * std::fabs(y)) {
            if (match == Match::Equal)
                match = Match::Reals;
            continue;
        }
        Quelm::WString u, v;
        if (text && a[i][0] == '"' && b[i][0] == '"' && COS::TextStringDecode(StringBytes(a[i]), u, false) &&
            COS::TextStringDecode(StringBytes(b[i]), v, false) && u == v) {
            match = Match::Text;
            continue;
        }
        return Match::Different;
    }
    return match;
}

std::string WriteBackJoin(const std::vector<std::string>& tokens)
{
    std::string out;
    for (const std::string& t : tokens)
        out += (out.empty() ? "" : " ") + t;
    return out;
}

// The text with every run of the given tokens taken out.
std::string Without(const std::string& text, const std::vector<std::vector<std::string>>& runs)
{
    std::vector<std::string> tokens = Tokens(text);
    for (const std::vector<std::string>& run : runs) {
        for (auto at = std::search(tokens.begin(), tokens.end(), run.begin(), run.end()); at != tokens.end();
             at = std::search(tokens.begin(), tokens.end(), run.begin(), run.end()))
            at = tokens.erase(at, at + static_cast<std::ptrdiff_t>(run.size()));
    }
    return WriteBackJoin(tokens);
}

// A graphics state's blend modes are a set: one mode is written as a name.
std::string SingleBlendMode(const std::string& text)
{
    std::vector<std::string> t = Tokens(text);
    for (std::size_t i = 0; i + 3 < t.size(); ++i) {
        if (t[i] == "/BM" && t[i + 1] == "[" && t[i + 3] == "]") {
            const auto at = t.begin() + static_cast<std::ptrdiff_t>(i);
            t.erase(at + 3);
            t.erase(at + 1);
        }
    }
    return WriteBackJoin(t);
}

// Typed dictionaries held inside these objects write their own Type
// (graphics states, group attributes), leave their defaults out (a CalRGB
// Gamma of 1 1 1) and write a single blend mode as a name.
bool NestedMatch(const std::string& ours, const std::string& theirs)
{
    const std::vector<std::vector<std::string>> types = {{"/Type", "/ExtGState"}, {"/Type", "/Group"}};
    std::vector<std::vector<std::string>> defaults = types;
    defaults.push_back({"/Gamma", "[", "1", "1", "1", "]"});
    return CompareTexts(Without(ours, types), SingleBlendMode(Without(theirs, defaults)), false) != Match::Different;
}

// A flat dictionary's text with the entries `drop` refuses taken out; a
// value is one token or one bracketed array.
std::string FlatWithout(const std::string& text,
                        const std::function<bool(const std::string& key, const std::string& value)>& drop)
{
    const std::vector<std::string> t = Tokens(text);
    if (t.size() < 2 || t.front() != "<<" || t.back() != ">>")
        return text;
    std::vector<std::string> out = {"<<"};
    for (std::size_t i = 1; i + 1 < t.size();) {
        const std::string key = t[i++];
        std::vector<std::string> value;
        if (i + 1 < t.size() && t[i] == "[") {
            while (i + 1 < t.size() && t[i] != "]")
                value.push_back(t[i++]);
            if (i + 1 < t.size())
                value.push_back(t[i++]);
        } else if (i + 1 < t.size()) {
            value.push_back(t[i++]);
        }
        if (!drop(key, WriteBackJoin(value))) {
            out.push_back(key);
            out.insert(out.end(), value.begin(), value.end());
        }
    }
    out.push_back(">>");
    return WriteBackJoin(out);
}

// The viewer preferences' defaults and the keys outside their table.
bool ViewerDefault(const std::string& key, const std::string& value)
{
    static const std::set<std::string> flags = {"/HideToolbar", "/HideMenubar", "/HideWindowUI",
                                                "/FitWindow",   "/CenterWindow", "/DisplayDocTitle"};
    static const std::set<std::string> boxes = {"/ViewArea", "/ViewClip", "/PrintArea", "/PrintClip"};
    static const std::set<std::string> others = {"/NonFullScreenPageMode", "/Direction", "/PrintScaling", "/Duplex",
                                                 "/PickTrayByPDFSize", "/PrintPageRange", "/NumCopies"};
    if (flags.count(key))
        return value != "true";
    if (boxes.count(key))
        return value == "/CropBox";
    if (!others.count(key))
        return true;
    return (key == "/Direction" && value == "/L2R") || (key == "/NonFullScreenPageMode" && value == "/UseNone") ||
           (key == "/PrintScaling" && value == "/AppDefault") || (key == "/NumCopies" && value == "1");
}

// Keys whose values are text strings (decoded, and written back in
// PDFDocEncoding where every character has a code there).
bool TextKey(const Difference& d)
{
    return IsKey(d, kCatalog, {"Lang"}) ||
           IsKey(d, kField, {"T", "TU", "TM", "V", "DV", "DS", "RV", "Opt", "Contents", "NM", "M"});
}

// The field keys read only when the dictionary has "Subtype" (a widget).
bool WidgetKey(const std::string& key)
{
    const std::vector<std::string>& order = kOrder[kField];
    const auto at = std::find(order.begin(), order.end(), key);
    return at != order.end() && at >= std::find(order.begin(), order.end(), "Type");
}

// A name array's names that are procedure sets, once each, in code order.
std::string ProcSetText(const std::string& theirs)
{
    static const char* const names[] = {"/PDF", "/Text", "/ImageB", "/ImageC", "/ImageI"};
    const std::vector<std::string> tokens = Tokens(theirs);
    std::string out = "[";
    for (const char* name : names) {
        if (std::find(tokens.begin(), tokens.end(), name) != tokens.end())
            out += (out.size() > 1 ? " " : "") + std::string(name);
    }
    return out + "]";
}

// A rectangle with its corners ordered, as the field's reader stores it.
std::string OrderedRect(const std::string& theirs)
{
    const std::vector<std::string> t = Tokens(theirs);
    double v[4];
    if (t.size() != 6 || t[0] != "[" || t[5] != "]")
        return "";
    for (int i = 0; i < 4; ++i) {
        if (!AsNumber(t[1 + i], v[i]))
            return "";
    }
    auto text = [](double x) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.10f", x);
        return COS::Testing::CanonicalNumber(buffer);
    };
    return "[" + text(std::min(v[0], v[2])) + " " + text(std::min(v[1], v[3])) + " " + text(std::max(v[0], v[2])) +
           " " + text(std::max(v[1], v[3])) + "]";
}

// The rules that explain a difference, each with the reason.
struct Normalisation {
    const char* name;
    std::function<bool(const Difference&)> applies;
};

const std::vector<Normalisation>& Normalisations()
{
    static const std::vector<Normalisation> rules = {
        // Keys outside the class's table are not written back.
        {"key the class does not know, not written",
         [](const Difference& d) {
             const std::vector<std::string>& order = kOrder[d.kind];
             return !d.hasOurs && std::find(order.begin(), order.end(), d.key) == order.end();
         }},
        // A field without "Subtype" is no widget: the widget keys are not
        // read.
        {"widget key of a field without Subtype, not read",
         [](const Difference& d) {
             return d.kind == kField && !d.hasOurs && WidgetKey(d.key) && !Has(*d.read, "Subtype");
         }},
        // The catalog, nodes and pages always write their own Type name
        // (a page "Pages" with Contents is a page); a widget writes "Annot".
        {"Type written as the class's name",
         [](const Difference& d) {
             if (d.key != "Type" || !d.hasOurs)
                 return false;
             static const char* const names[kKinds] = {"/Catalog", "/Pages", "/Page", "", "", "/Annot"};
             return d.ours == names[d.kind];
         }},
        // Defaults are not written back.
        {"PageLayout SinglePage, PageMode UseNone: defaults, not written",
         [](const Difference& d) {
             return !d.hasOurs && ((IsKey(d, kCatalog, {"PageLayout"}) && d.theirs == "/SinglePage") ||
                                   (IsKey(d, kCatalog, {"PageMode"}) && d.theirs == "/UseNone"));
         }},
        {"UserUnit 1: the default, not written",
         [](const Difference& d) {
             double unit = 0;
             return IsKey(d, kPage, {"UserUnit"}) && !d.hasOurs && AsNumber(d.theirs, unit) && unit == 1.0;
         }},
        {"NeedAppearances false, SigFlags 0: defaults, not written",
         [](const Difference& d) {
             return !d.hasOurs && ((IsKey(d, kForm, {"NeedAppearances"}) && d.theirs == "false") ||
                                   (IsKey(d, kForm, {"SigFlags"}) && d.theirs == "0"));
         }},
        {"widget F 0: the default, not written",
         [](const Difference& d) { return IsKey(d, kField, {"F"}) && !d.hasOurs && d.theirs == "0"; }},
        // A widget always writes H, "I" when the file had none.
        {"widget H written, I when absent",
         [](const Difference& d) {
             return IsKey(d, kField, {"H"}) && !d.hasTheirs && d.ours == "/I" && Has(*d.written, "Subtype");
         }},
        // A widget always writes Rect, with its corners ordered; zeros when
        // the file had none usable.
        {"widget Rect written with ordered corners",
         [](const Difference& d) {
             if (!IsKey(d, kField, {"Rect"}) || !d.hasOurs)
                 return false;
             const std::string ordered = d.hasTheirs ? OrderedRect(d.theirs) : "";
             return ordered.empty() ? d.ours == "[0 0 0 0]" : CompareTexts(d.ours, ordered, false) != Match::Different;
         }},
        // The form always writes its Fields.
        {"form Fields written, [] when absent",
         [](const Difference& d) { return IsKey(d, kForm, {"Fields"}) && !d.hasTheirs && d.ours == "[]"; }},
        // ProcSet is a set of the five codes, written in code order.
        {"ProcSet written as the set of codes in code order",
         [](const Difference& d) {
             return IsKey(d, kResources, {"ProcSet"}) && d.hasTheirs &&
                    (d.hasOurs ? d.ours == ProcSetText(d.target.empty() ? d.theirs : d.target)
                               : ProcSetText(d.target.empty() ? d.theirs : d.target) == "[]");
         }},
        // Resource maps, Kids and Fields are members held by value: a
        // reference in the file is written as the value behind it (an
        // empty resource map not at all).
        {"value held by the class written in place of the file's reference",
         [](const Difference& d) {
             if (d.target.empty())
                 return false;
             if (!d.hasOurs)
                 return d.kind == kResources && d.target == "<<>>";
             return NestedMatch(d.ours, d.target);
         }},
        {"empty resource map, not written",
         [](const Difference& d) { return d.kind == kResources && !d.hasOurs && d.theirs == "<<>>"; }},
        // A direct resource dictionary is compared as an object of its own.
        {"direct resource dictionary, compared on its own",
         [](const Difference& d) {
             return (IsKey(d, kPage, {"Resources"}) || IsKey(d, kNode, {"Resources"}) ||
                     IsKey(d, kForm, {"DR"})) &&
                    d.hasOurs && d.hasTheirs && d.ours.rfind("<<", 0) == 0 && d.theirs.rfind("<<", 0) == 0;
         }},
        // Reals are written with up to ten decimals.
        {"reals written with ten decimals",
         [](const Difference& d) {
             return d.hasOurs && d.hasTheirs && CompareTexts(d.ours, d.theirs, false) == Match::Reals;
         }},
        {"nested typed dictionary: its Type written, its defaults not",
         [](const Difference& d) { return d.hasOurs && d.hasTheirs && NestedMatch(d.ours, d.theirs); }},
        // The document-level dictionaries write only their tables' keys,
        // without defaults; page labels write their Type.
        {"viewer preferences: defaults and keys outside the table not written",
         [](const Difference& d) {
             return IsKey(d, kCatalog, {"ViewerPreferences"}) && d.hasOurs && d.hasTheirs &&
                    CompareTexts(d.ours, FlatWithout(d.theirs, ViewerDefault), false) != Match::Different;
         }},
        {"mark information: its Type not written",
         [](const Difference& d) {
             return IsKey(d, kCatalog, {"MarkInfo"}) && d.hasOurs && d.hasTheirs &&
                    CompareTexts(d.ours, Without(d.theirs, {{"/Type", "/MarkInfo"}}), false) != Match::Different;
         }},
        {"page labels: Type /PageLabel written",
         [](const Difference& d) {
             return IsKey(d, kCatalog, {"PageLabels"}) && d.hasOurs && d.hasTheirs &&
                    CompareTexts(Without(d.ours, {{"/Type", "/PageLabel"}}), Without(d.theirs, {{"/Type", "/PageLabel"}}),
                                 false) != Match::Different;
         }},
        // The interactive classes of the widgets and the catalog (their own
        // tests compare them with pikepdf): appearance characteristics
        // always write "R"; a border style writes "Type" and leaves out
        // "W" 1 and "S" /S; actions and file specifications write their
        // "Type"; an appearance's state entries that are no form XObject
        // are dropped; an "XYZ" zoom of 0 is written as null; direct
        // annotations write as their class does.
        {"appearance characteristics: R always written",
         [](const Difference& d) {
             return IsKey(d, kField, {"MK"}) && d.hasOurs && d.hasTheirs &&
                    CompareTexts(Without(d.ours, {{"/R", "0"}}), Without(d.theirs, {{"/R", "0"}}), true) !=
                        Match::Different;
         }},
        {"border style: Type written, W 1 and S /S not",
         [](const Difference& d) {
             return IsKey(d, kField, {"BS"}) && d.hasOurs && d.hasTheirs &&
                    CompareTexts(Without(d.ours, {{"/Type", "/Border"}}),
                                 Without(d.theirs, {{"/Type", "/Border"}, {"/W", "1"}, {"/S", "/S"}}), false) !=
                        Match::Different;
         }},
        {"action and file specification: Type written",
         [](const Difference& d) {
             const std::vector<std::vector<std::string>> types = {{"/Type", "/Action"}, {"/Type", "/Filespec"}};
             return (IsKey(d, kField, {"A", "AA"}) || IsKey(d, kCatalog, {"OpenAction", "AA"})) && d.hasOurs &&
                    d.hasTheirs && CompareTexts(Without(d.ours, types), Without(d.theirs, types), true) !=
                                       Match::Different;
         }},
        {"appearance: state entries that are no form XObject, dropped",
         [](const Difference& d) {
             if (!IsKey(d, kField, {"AP"}) || !d.hasOurs || !d.hasTheirs)
                 return false;
             std::vector<std::string> t = Tokens(d.theirs), kept;
             for (std::size_t i = 0; i < t.size(); ++i) {
                 const bool name = t[i].size() > 1 && t[i][0] == '/' && i > 0 && t[i - 1] != "/N" &&
                                   t[i - 1] != "/R" && t[i - 1] != "/D";
                 if (name && i + 1 < t.size() && t[i + 1] == "/null") {
                     ++i;
                     continue;
                 }
                 if (name && i + 2 < t.size() && t[i + 1] == "<<" && t[i + 2] == ">>") {
                     i += 2;
                     continue;
                 }
                 kept.push_back(t[i]);
             }
             return CompareTexts(d.ours, WriteBackJoin(kept), false) != Match::Different;
         }},
        {"destination: XYZ zoom 0 written as null",
         [](const Difference& d) {
             return IsKey(d, kCatalog, {"OpenAction"}) && d.hasOurs && d.hasTheirs &&
                    d.theirs.find("/XYZ") != std::string::npos && d.theirs.size() > 3 &&
                    d.theirs.compare(d.theirs.size() - 3, 3, " 0]") == 0 &&
                    d.ours == d.theirs.substr(0, d.theirs.size() - 3) + " null]";
         }},
        {"direct annotations written by their class",
         [](const Difference& d) {
             return IsKey(d, kPage, {"Annots"}) && d.hasOurs && d.hasTheirs && d.theirs.find("<<") != std::string::npos;
         }},
        // Text strings are decoded, and encoded again in PDFDocEncoding
        // where every character has a code there.
        {"text strings encoded again",
         [](const Difference& d) {
             return d.hasOurs && d.hasTheirs && TextKey(d) && CompareTexts(d.ours, d.theirs, true) == Match::Text;
         }},
    };
    return rules;
}

struct WriteBackTally {
    std::size_t objects[kKinds] = {}, keys[kKinds] = {};
    // What the current file's walk compared.
    std::set<std::string> compared;
    std::map<std::string, std::size_t> byRule[kKinds];
    std::vector<std::string> failures;
};

// Written keys (null values left out, as the oracle leaves them out).
std::vector<std::pair<std::string, std::string>> WrittenKeys(const COS::ObjectPtr& written)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const COS::Dictionary::Entry& e : written->Entries) {
        if (e.Value && !e.Value->IsNull())
            out.emplace_back(e.Key, Canon(*e.Value));
    }
    return out;
}

void WriteBackCompare(Kind kind, const std::string& file, const std::string& ident, const COS::ObjectPtr& written,
                      const WriteBackOracle& oracle, WriteBackTally& tally)
{
    const std::string where = file + " " + kKindNames[kind] + " " + ident;
    const auto o = oracle.values.find(ident);
    const auto refs = oracle.refs.find(ident);
    if (o == oracle.values.end()) {
        tally.failures.push_back(where + ": not in pikepdf's listing");
        return;
    }
    const std::vector<std::pair<std::string, std::string>> keys = WrittenKeys(written);
    const std::map<std::string, std::string> ours(keys.begin(), keys.end());
    const std::map<std::string, std::string>& theirs = o->second;
    ++tally.objects[kind];
    tally.compared.insert(ident);
    // The order: every written key known to the class, in its place.
    const std::vector<std::string>& order = kOrder[kind];
    std::size_t last = 0;
    for (const auto& [key, value] : keys) {
        const auto at = std::find(order.begin(), order.end(), key);
        if (at == order.end()) {
            tally.failures.push_back(where + " writes the unknown key " + key);
            continue;
        }
        const std::size_t index = static_cast<std::size_t>(at - order.begin());
        if (index < last)
            tally.failures.push_back(where + " writes " + key + " after " + order[last]);
        last = std::max(last, index);
    }
    std::set<std::string> all;
    for (const auto& [key, value] : ours)
        all.insert(key);
    for (const auto& [key, value] : theirs)
        all.insert(key);
    for (const std::string& key : all) {
        ++tally.keys[kind];
        const auto a = ours.find(key);
        const auto b = theirs.find(key);
        Difference d{kind,
                     key,
                     a == ours.end() ? "" : a->second,
                     b == theirs.end() ? "" : b->second,
                     a != ours.end(),
                     b != theirs.end(),
                     &ours,
                     &theirs,
                     ""};
        if (refs != oracle.refs.end() && refs->second.count(key))
            d.target = refs->second.at(key);
        if (d.hasOurs && d.hasTheirs && d.ours == d.theirs)
            continue;
        const Normalisation* rule = nullptr;
        for (const Normalisation& n : Normalisations()) {
            if (n.applies(d)) {
                rule = &n;
                break;
            }
        }
        if (rule) {
            ++tally.byRule[kind][rule->name];
            continue;
        }
        tally.failures.push_back(where + " key " + key + ": written " + (d.hasOurs ? d.ours : "(nothing)") +
                                 ", pikepdf " + (d.hasTheirs ? d.theirs : "(nothing)"));
    }
}

// Builds every typed object the oracle lists (reached the same way) and
// compares its written form; false when the file layer refuses the file.
bool WalkFile(const std::string& file, const WriteBackOracle& oracle, WriteBackTally& tally)
{
    Quelm::WString path;
    Quelm::U8ToU16((COS::Testing::CorpusDir() / file).string(), path);
    std::string where = file + " catalog";
    try {
        Document document(std::make_shared<IO::File>(path), nullptr, nullptr);
        SwapablePtr<Dictionary_Catalog> catalog = document.GetCatalog();
        if (!catalog.IsIndirect())
            return true;
        std::set<std::string> seen;
        WriteBackCompare(kCatalog, file, Ident(catalog.GetObjID()), catalog->SaveSerialize(), oracle, tally);

        auto resources = [&](const SwapablePtr<Dictionary_Resource>& handle, const std::string& holder,
                             const char* prefix = "res@") {
            if (!handle.IsSet())
                return;
            const std::string ident = handle.IsIndirect() ? Ident(handle.GetObjID()) : prefix + holder;
            if (!seen.insert(ident).second)
                return;
            where = file + " " + ident;
            SwapablePtr<Dictionary_Resource> r = handle;
            WriteBackCompare(kResources, file, ident, r->SaveSerialize(), oracle, tally);
        };
        std::vector<SwapablePtr<Dictionary_InteractiveForm_Field>> widgets;
        std::vector<SwapablePtr<Dictionary_PageTreeNode>> nodes{catalog->Pages};
        while (!nodes.empty()) {
            SwapablePtr<Dictionary_PageTreeNode> node = nodes.back();
            nodes.pop_back();
            if (!node.IsIndirect() || !seen.insert(Ident(node.GetObjID())).second)
                continue;
            const std::string ident = Ident(node.GetObjID());
            where = file + " " + ident;
            WriteBackCompare(kNode, file, ident, node->SaveSerialize(), oracle, tally);
            resources(node->Resources, ident);
            // The kids are read in place while each page loads.
            const Memory::AutoLockPtr lockNode(node);
            for (const auto& item : node->Kids.items) {
                if (item.first.IsSet()) {
                    nodes.push_back(item.first);
                    continue;
                }
                SwapablePtr<Dictionary_Page> page = item.second;
                if (!page.IsIndirect() || !seen.insert(Ident(page.GetObjID())).second)
                    continue;
                const std::string pageIdent = Ident(page.GetObjID());
                where = file + " " + pageIdent;
                WriteBackCompare(kPage, file, pageIdent, page->SaveSerialize(), oracle, tally);
                resources(page->Resources, pageIdent);
                if (page->Annots.IsSet()) {
                    auto annots = page->Annots;
                    for (const auto& annot : annots->items) {
                        if (annot.first.IsSet())
                            widgets.push_back(annot.first);
                    }
                }
            }
        }

        // The form's fields first, then the widgets only the pages list.
        std::vector<SwapablePtr<Dictionary_InteractiveForm_Field>> fields(widgets.rbegin(), widgets.rend());
        if (catalog->AcroForm.IsSet()) {
            SwapablePtr<Dictionary_InteractiveForm> form = catalog->AcroForm;
            const std::string formIdent = form.IsIndirect() ? Ident(form.GetObjID()) : std::string("form@catalog");
            where = file + " " + formIdent;
            WriteBackCompare(kForm, file, formIdent, form->SaveSerialize(), oracle, tally);
            resources(form->DR, formIdent, "dr@");
            fields.insert(fields.end(), form->Fields.items.rbegin(), form->Fields.items.rend());
        }
        while (!fields.empty()) {
            SwapablePtr<Dictionary_InteractiveForm_Field> field = fields.back();
            fields.pop_back();
            if (!field.IsIndirect() || !seen.insert(Ident(field.GetObjID())).second)
                continue;
            const std::string fieldIdent = Ident(field.GetObjID());
            where = file + " " + fieldIdent;
            WriteBackCompare(kField, file, fieldIdent, field->SaveSerialize(), oracle, tally);
            fields.insert(fields.end(), field->Kids.items.rbegin(), field->Kids.items.rend());
        }
    } catch (const Quelm::Errors& errors) {
        // The low-level layer's own refusals of a whole file at open are
        // the file test's business (see DocumentCorpus).
        if (where == file + " catalog" && !errors.empty() &&
            std::string(errors.back().Function) == "Zorvane::Folian::COS::Document::Document" &&
            (errors.back().Line == 347 || errors.back().Line == 473))
            return false;
        tally.failures.push_back(where + ": " + (errors.empty() ? std::string("?") : errors.back().Code) + " " +
                                 (errors.empty() ? std::string() : std::string(errors.back().Function)));
    }
    return true;
}

TEST(WriteBackCorpus, WrittenValuesAgreeWithPikepdf)
{
    const fs::path corpus = COS::Testing::CorpusDir();
    WriteBackTally tally;
    std::size_t files = 0, refusedFiles = 0;
    for (const auto& [file, entry] : COS::Testing::ReadManifest(corpus)) {
        if (entry.QpdfCheck != "ok" || entry.Encrypted)
            continue;
        ++files;
        const WriteBackOracle oracle = WriteBackReadOracle(file);
        tally.compared.clear();
        const bool refused = !WalkFile(file, oracle, tally);
        refusedFiles += refused;
        for (const auto& [ident, kind] : oracle.kinds) {
            if (!tally.compared.count(ident) && !refused)
                tally.failures.push_back(file + " " + kind + " " + ident + ": listed by pikepdf, not reached");
        }
    }
    std::printf("write-back against pikepdf, %zu files (%zu refused by the file layer):\n", files, refusedFiles);
    for (int k = 0; k < kKinds; ++k) {
        std::printf("  %-9s %5zu objects, %6zu keys\n", kKindNames[k], tally.objects[k], tally.keys[k]);
        for (const auto& [rule, count] : tally.byRule[k])
            std::printf("      %6zu  %s\n", count, rule.c_str());
    }
    for (const std::string& f : tally.failures)
        ADD_FAILURE() << f;
    // A run that compares next to nothing (no oracle, say) fails.
    const std::size_t atLeast[kKinds] = {200, 200, 400, 400, 25, 400};
    for (int k = 0; k < kKinds; ++k)
        EXPECT_GE(tally.objects[k], atLeast[k]) << kKindNames[k];
}

} // namespace
} // namespace Zorvane::Folian::ADP
