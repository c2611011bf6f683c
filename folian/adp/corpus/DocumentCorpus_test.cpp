// Every PDF of the corpus through the document layer and the typed document,
// each in a child process of its own with a limit of CPU time, several at
// once (PLOTMERE_CORPUS_TIMEOUT sets the limit in seconds). Writes
// corpus-report.tsv into the build folder and fails on a crash or a hang,
// on a file qpdf checks as ok that does not open or fails to decode a
// stream qpdf decodes too (or an object), on a page of such a file that
// fails to render, and on encrypted files that do not open with their known
// password or open with a wrong one.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/corpus/ProbeRunner.h"
#include "folian/filters/corpus/CorpusFiles.h"

namespace Zorvane::Folian::COS {
namespace {

namespace fs = std::filesystem;

struct ProbeRun {
    std::string File; // relative to the corpus folder
    std::vector<std::string> Args;
    enum Purpose { Main, Password, WrongPassword } Why = Main;
};

// The report's count columns after the error, in order. The probe prints
// each as name=value, so a layer adds its counts here and in the probe.
const std::vector<std::string> kCountColumns = {
    "typed_objects", "typed_failed", "fonts", "font_errors", "shadings", "patterns", "gstates", "paint_errors",
    "images", "image_errors", "images_drawn", "image_draw_errors", "image_pixels_differ", "shadings_drawn",
    "shading_errors", "operators",
    "content_errors", "pages", "page_errors", "cmaps", "cmap_errors", "font_objects", "font_object_errors",
    "leaf_objects", "leaf_errors", "embedded_files", "signatures", "render_ok", "render_errors", "outline_items",
    "outline_errors", "page_labels", "oc_groups", "struct_elements", "struct_errors", "name_tree_entries",
    "name_tree_errors", "metadata_bytes", "catalog_errors", "annotations", "widgets", "annotation_errors",
    "actions", "action_errors", "destinations", "destination_errors",
};

struct DocumentCorpusOutcome {
    std::string Kind = "crash"; // ok, error, crash, timeout
    long Objects = 0, Decoded = 0, Failed = 0, StrictFailed = 0, ObjectFailures = 0;
    std::string Code, Function, Note;
    int Line = 0;
    std::map<std::string, long> Counts;

    // A count the probe did not print (it failed before that layer) is 0.
    long operator[](const std::string& name) const
    {
        const auto it = Counts.find(name);
        return it == Counts.end() ? 0 : it->second;
    }
};

DocumentCorpusOutcome Parse(const std::string& line)
{
    DocumentCorpusOutcome o;
    std::vector<std::string> f;
    std::stringstream in(line);
    for (std::string cell; std::getline(in, cell, '\t');)
        f.push_back(cell);
    if (f.size() < 10 || (f[0] != "ok" && f[0] != "error"))
        return o;
    o.Kind = f[0];
    o.Objects = std::atol(f[1].c_str());
    o.Decoded = std::atol(f[2].c_str());
    o.Failed = std::atol(f[3].c_str());
    o.StrictFailed = std::atol(f[4].c_str());
    o.ObjectFailures = std::atol(f[5].c_str());
    o.Code = f[6];
    o.Function = f[7];
    o.Line = std::atoi(f[8].c_str());
    o.Note = f[9];
    for (std::size_t i = 10; i < f.size(); ++i) {
        const std::size_t eq = f[i].find('=');
        if (eq != std::string::npos)
            o.Counts[f[i].substr(0, eq)] = std::atol(f[i].c_str() + eq + 1);
    }
    return o;
}

// Runs every probe, at most `jobs` at a time, killing one that passes the
// CPU limit.
std::vector<DocumentCorpusOutcome> DocumentCorpusRunAll(const std::vector<ProbeRun>& runs, const fs::path& corpus,
                                          const fs::path& scratch, double limitSeconds, unsigned jobs)
{
    std::vector<std::vector<std::string>> args;
    for (const ProbeRun& run : runs) {
        args.push_back({(corpus / run.File).string()});
        args.back().insert(args.back().end(), run.Args.begin(), run.Args.end());
    }
    const std::vector<Testing::ProbeResult> results =
        Testing::RunProbes(CORPUS_PROBE_PATH, args, scratch, Folian::Testing::CpuLimit(limitSeconds), jobs);
    std::vector<DocumentCorpusOutcome> outcomes(runs.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        const Testing::ProbeResult& r = results[i];
        DocumentCorpusOutcome& o = outcomes[i];
        switch (r.End) {
        case Testing::ProbeResult::NotStarted:
            o.Note = "could not start the probe";
            break;
        case Testing::ProbeResult::TimedOut:
            o.Kind = "timeout";
            break;
        case Testing::ProbeResult::Died:
            o.Kind = "crash";
            o.Note = r.Death;
            break;
        case Testing::ProbeResult::Exited:
            o = Parse(r.Line);
            break;
        }
    }
    return outcomes;
}

// Refusals the library makes on purpose: PDF 2.0 and 1.8 versions, AES-256.
bool IsKnownRefusal(const DocumentCorpusOutcome& o)
{
    return (o.Function == "Zorvane::Folian::COS::Document::Document" && (o.Line == 347 || o.Line == 473)) ||
           (o.Function == "Zorvane::Folian::COS::Document::GetVersionInt" && o.Line == 3410) ||
           (o.Function == "Zorvane::Folian::COS::StandardSecurityHandler::OnDocumentOpen" && o.Line == 834);
}

// Images of qpdf-ok files that are refused by rule: /Width /Height (a name
// for the width, no height) fails the strict Width reader; poppler refuses
// it too ("Bad image parameters").
long KnownImageFailures(const std::string& file)
{
    static const std::map<std::string, long> known = {{"pdfjs/issue4575.pdf", 1}};
    const auto it = known.find(file);
    return it == known.end() ? 0 : it->second;
}

// Pages of qpdf-ok files whose render fails by rule: the image above, and a
// Type 3 glyph met inside itself (the renderer fails such a loop at once).
long KnownRenderFailures(const std::string& file)
{
    static const std::map<std::string, long> known = {{"pdfjs/issue4575.pdf", 1},
                                                      {"pdfjs/ContentStreamCycleType3insideType3.pdf", 1}};
    const auto it = known.find(file);
    return it == known.end() ? 0 : it->second;
}

std::string Describe(const DocumentCorpusOutcome& o)
{
    return o.Kind + " " + o.Code + " " + o.Function + ":" + std::to_string(o.Line) + " " + o.Note;
}

// --- The page drawers' columns: each file drawn by vexel_drawing_corpus_probe
// in a child of its own (draw_error the first page error's code, "-" if none).
const std::vector<std::string> kDrawerColumns = {
    "glyphs", "tokens", "shapes", "hlines", "vlines", "filled_rects", "draw_error", "content_dropped_operators",
    "bitmap_tokens", "control_tokens", "link_areas", "content_info",
};

// The images pdfimages -list lists per page (1-based), stencils included,
// their masks' rows and images of at most 10 x 10 samples left out.
std::map<long, long> ListedPlacements(const fs::path& listing)
{
    std::map<long, long> pages;
    std::ifstream in(listing);
    for (std::string line; std::getline(in, line);) {
        std::stringstream cells(line);
        std::vector<std::string> f;
        for (std::string cell; cells >> cell;)
            f.push_back(cell);
        if (f.size() < 12 || f[0] == "page" || (f[2] != "image" && f[2] != "stencil"))
            continue;
        if (std::atol(f[3].c_str()) <= 10 && std::atol(f[4].c_str()) <= 10)
            continue;
        ++pages[std::atol(f[0].c_str())];
    }
    return pages;
}

// The drawer's image placements per page against pdfimages -list; pages
// that end with an error are left out (draw_error reports them).
struct PlacementCount {
    long pages = 0, equal = 0, explained = 0;
    std::vector<std::string> differing;
};

// Pages where pdfimages lists images the drawer rightly does not place.
const char* PlacementReason(const std::string& file)
{
    static const std::map<std::string, const char*> known = {
        {"pdfjs/firefox_logo.pdf", "an annotation appearance's image"},
        {"pdfjs/tagged_stamp.pdf", "an annotation appearance's image"},
        {"pdfjs/issue16287.pdf", "images inside soft-mask groups"},
        {"pdfjs/issue9017_reduced.pdf", "an image inside a soft-mask group"},
        {"pdfjs/issue7891_bc0.pdf", "an image inside a soft-mask group"},
        {"qpdf/damaged-inline-image.pdf", "inline images whose data the content parse drops"},
    };
    const auto it = known.find(file);
    return it == known.end() ? nullptr : it->second;
}
void ComparePlacements(const std::string& file, const std::string& placements, PlacementCount& count)
{
    std::string flat;
    for (char c : file)
        flat += c == '/' ? std::string("__") : std::string(1, c);
    const fs::path listing = fs::path(ADP_IMAGE_LISTS_DIR) / (flat + ".txt");
    if (placements.empty() || placements == "-" || !fs::exists(listing))
        return;
    const std::map<long, long> listed = ListedPlacements(listing);
    std::stringstream in(placements);
    long page = 0;
    for (std::string cell; std::getline(in, cell, ',');) {
        ++page;
        if (cell == "E")
            continue;
        ++count.pages;
        const auto it = listed.find(page);
        const long theirs = it == listed.end() ? 0 : it->second;
        if (std::atol(cell.c_str()) == theirs) {
            ++count.equal;
            continue;
        }
        const char* reason = PlacementReason(file);
        count.explained += reason ? 1 : 0;
        count.differing.push_back(file + " page " + std::to_string(page) + ": " + cell + " against " +
                                  std::to_string(theirs) + " (" + (reason ? reason : "unexplained") + ")");
    }
}

// The drawer's fields per run; a crash or a timeout goes to `failures`.
std::vector<std::map<std::string, std::string>> RunDrawers(const std::vector<ProbeRun>& runs, const fs::path& corpus,
                                                           double limitSeconds, unsigned jobs,
                                                           std::vector<std::string>& failures)
{
    std::vector<std::vector<std::string>> args;
    for (const ProbeRun& run : runs) {
        args.push_back({(corpus / run.File).string()});
        args.back().insert(args.back().end(), run.Args.begin(), run.Args.end());
    }
    const std::vector<Testing::ProbeResult> results =
        Testing::RunProbes(DRAWER_PROBE_PATH, args, fs::path(PLOTMERE_BINARY_DIR) / "corpus-drawer-probe",
                           Folian::Testing::CpuLimit(limitSeconds), jobs);
    std::vector<std::map<std::string, std::string>> fields(runs.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        const Testing::ProbeResult& r = results[i];
        if (r.End != Testing::ProbeResult::Exited || r.Outcome() != "ok") {
            failures.push_back(runs[i].File + ": the drawer gives " + r.Outcome() + " " + r.Death);
            fields[i]["draw_error"] = r.Outcome();
            continue;
        }
        std::stringstream in(r.Line);
        for (std::string cell; std::getline(in, cell, '\t');)
            if (const std::size_t eq = cell.find('='); eq != std::string::npos)
                fields[i][cell.substr(0, eq)] = cell.substr(eq + 1);
    }
    return fields;
}
// --- end of the drawers' columns

TEST(DocumentCorpus, EveryFileOpensOrFailsWithAClearError)
{
    const fs::path corpus = Testing::CorpusDir();
    ASSERT_TRUE(fs::exists(corpus / "manifest.tsv")) << corpus;
    const std::map<std::string, Testing::CorpusEntry> manifest = Testing::ReadManifest(corpus);
    const std::multimap<std::string, std::string> passwords = Testing::ReadPasswords(corpus);

    std::vector<ProbeRun> runs;
    std::vector<std::string> files = Testing::CorpusFiles(corpus);
    for (const std::string& file : files) {
        const auto range = passwords.equal_range(file);
        if (range.first == range.second) {
            runs.push_back(ProbeRun{file, {}, ProbeRun::Main});
            continue;
        }
        bool first = true;
        for (auto it = range.first; it != range.second; ++it) {
            runs.push_back(ProbeRun{file, {it->second}, first ? ProbeRun::Main : ProbeRun::Password});
            first = false;
        }
        runs.push_back(ProbeRun{file, {"plotmere-wrong-password"}, ProbeRun::WrongPassword});
    }

    double limit = 20;
    if (const char* t = std::getenv("PLOTMERE_CORPUS_TIMEOUT"))
        limit = std::max(1.0, std::atof(t));
    const unsigned jobs = Folian::Testing::ChildJobs(CORPUS_CHILDREN);
    const std::vector<DocumentCorpusOutcome> outcomes =
        DocumentCorpusRunAll(runs, corpus, fs::path(PLOTMERE_BINARY_DIR) / "corpus-probe", limit, jobs);

    std::vector<std::string> failures;
    std::vector<ProbeRun> mainRuns;
    for (const ProbeRun& run : runs)
        if (run.Why == ProbeRun::Main)
            mainRuns.push_back(run);
    const std::vector<std::map<std::string, std::string>> drawn = RunDrawers(mainRuns, corpus, limit, jobs, failures);
    std::size_t drawnRow = 0;
    PlacementCount placements;

    std::map<std::string, long> counts;
    long objects = 0, decoded = 0, failed = 0;
    std::map<std::string, long> totals;
    std::ofstream report(fs::path(PLOTMERE_BINARY_DIR) / "corpus-report.tsv");
    report << "file\toutcome\tobjects\tstreams_decoded\tstreams_failed\terror";
    for (const std::string& name : kCountColumns)
        report << '\t' << name;
    for (const std::string& name : kDrawerColumns)
        report << '\t' << name;
    report << "\n";
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const ProbeRun& run = runs[i];
        const DocumentCorpusOutcome& o = outcomes[i];
        const auto m = manifest.find(run.File);
        const bool qpdfOk = m != manifest.end() && m->second.QpdfCheck == "ok";
        const std::string label = run.File + (run.Args.empty() ? "" : " [" + run.Args[0] + "]");
        if (o.Kind == "crash" || o.Kind == "timeout")
            failures.push_back(label + ": " + Describe(o));
        switch (run.Why) {
        case ProbeRun::Main:
        case ProbeRun::Password:
            if ((qpdfOk || !run.Args.empty()) && o.Kind == "error" && !IsKnownRefusal(o))
                failures.push_back(label + ": does not open: " + Describe(o));
            if (qpdfOk && o.StrictFailed > 0)
                failures.push_back(label + ": a stream qpdf decodes fails: " + Describe(o));
            if (qpdfOk && o.ObjectFailures > 0)
                failures.push_back(label + ": an object fails to read: " + Describe(o));
            // Through handles, what the file layer reads and decodes loads.
            if (o.Kind == "ok" && (o["typed_objects"] + o["typed_failed"] != o.Objects + o.ObjectFailures ||
                                   o["typed_failed"] != o.Failed + o.ObjectFailures))
                failures.push_back(label + ": the typed document loads " + std::to_string(o["typed_objects"]) +
                                   " objects, " + std::to_string(o["typed_failed"]) + " fail: " + Describe(o));
            // fonts: every font a qpdf-"ok" file reaches builds.
            if (qpdfOk && o.Kind == "ok" && o["font_errors"] > 0)
                failures.push_back(label + ": " + std::to_string(o["font_errors"]) + " of " + std::to_string(o["fonts"]) +
                                   " fonts fail to build");
            // Painting resources: each builds, writes and reads back alike.
            if (qpdfOk && o["paint_errors"] > 0)
                failures.push_back(label + ": " + std::to_string(o["paint_errors"]) +
                                   " graphics states, patterns or shadings fail to build or to round-trip");
            // Every image a well-formed file draws with builds, but for
            // the images the strict rules refuse.
            if (qpdfOk && o["image_errors"] != KnownImageFailures(run.File))
                failures.push_back(label + ": " + std::to_string(o["image_errors"]) + " image XObjects fail: " +
                                   Describe(o));
            // Every image that builds draws 1:1, and 8-bit DeviceGray and
            // DeviceRGB images come out as their samples.
            if (qpdfOk && o["image_draw_errors"] > 0)
                failures.push_back(label + ": " + std::to_string(o["image_draw_errors"]) + " images fail to draw: " +
                                   Describe(o));
            if (o["image_pixels_differ"] > 0)
                failures.push_back(label + ": " + std::to_string(o["image_pixels_differ"]) +
                                   " drawn pixels differ from the samples");
            // Every shading of a well-formed file's pages draws alone.
            if (qpdfOk && o["shading_errors"] > 0)
                failures.push_back(label + ": " + std::to_string(o["shading_errors"]) + " shadings fail to draw: " +
                                   Describe(o));
            // Pages: the typed catalog's page tree has qpdf's page count.
            if (qpdfOk && o.Kind == "ok" && (o["page_errors"] > 0 || std::to_string(o["pages"]) != m->second.QpdfPages))
                failures.push_back(label + ": " + std::to_string(o["pages"]) + " pages (" +
                                   std::to_string(o["page_errors"]) + " errors), qpdf " + m->second.QpdfPages);
            // CMaps: every ToUnicode stream and every Type 0 font's
            // encoding CMap of a well-formed file loads.
            if (qpdfOk && o.Kind == "ok" && o["cmap_errors"] > 0)
                failures.push_back(label + ": " + std::to_string(o["cmap_errors"]) + " of " +
                                   std::to_string(o["cmaps"]) + " CMaps fail to load");
            // Font objects: every font of a well-formed file builds with
            // its program or its substitute, and answers for all codes.
            if (qpdfOk && o.Kind == "ok" && o["font_object_errors"] > 0)
                failures.push_back(label + ": " + std::to_string(o["font_object_errors"]) + " of " +
                                   std::to_string(o["font_objects"]) + " font objects fail");
            // Interactive and media leaves: every one of a well-formed file builds.
            if (qpdfOk && o.Kind == "ok" && o["leaf_errors"] > 0)
                failures.push_back(label + ": " + std::to_string(o["leaf_errors"]) + " of " +
                                   std::to_string(o["leaf_objects"]) + " leaf dictionaries fail");
            // Pages: each of the first ones of a well-formed file renders
            // (painting not built yet aside).
            if (qpdfOk && o.Kind == "ok" && o["render_errors"] != KnownRenderFailures(run.File))
                failures.push_back(label + ": " + std::to_string(o["render_errors"]) + " pages fail to render (" +
                                   std::to_string(o["render_ok"]) + " render)");
            // Document-level trees: every item and the typed catalog of a
            // well-formed file build.
            if (qpdfOk && o.Kind == "ok" &&
                o["outline_errors"] + o["struct_errors"] + o["name_tree_errors"] > 0)
                failures.push_back(label + ": " + std::to_string(o["outline_errors"]) + " outline items, " +
                                   std::to_string(o["struct_errors"]) + " structure elements, " +
                                   std::to_string(o["name_tree_errors"]) + " name-tree nodes fail");
            if (qpdfOk && o.Kind == "ok" && o["catalog_errors"] > 0)
                failures.push_back(label + ": " + std::to_string(o["catalog_errors"]) + " catalog errors");
            // Annotations, actions and destinations: all of a well-formed
            // file build, but a pop-up without "Rect", which fails as the
            // rule keeps it (firefox_logo.pdf).
            if (qpdfOk && o.Kind == "ok" &&
                (o["annotation_errors"] > (run.File == "pdfjs/firefox_logo.pdf" ? 1 : 0) || o["action_errors"] > 0 ||
                 o["destination_errors"] > 0))
                failures.push_back(label + ": " + std::to_string(o["annotation_errors"]) + " annotations, " +
                                   std::to_string(o["action_errors"]) + " actions and " +
                                   std::to_string(o["destination_errors"]) + " destinations fail");
            break;
        case ProbeRun::WrongPassword:
            if (o.Kind == "ok" || (o.Kind == "error" && o.Code != "Folian::ERR_PDF_WRONG_PASSWORD" &&
                                   !IsKnownRefusal(o)))
                failures.push_back(label + ": a wrong password gives " + Describe(o));
            break;
        }
        if (run.Why != ProbeRun::Main)
            continue;
        ++counts[o.Kind];
        objects += o.Objects;
        decoded += o.Decoded;
        failed += o.Failed;
        report << run.File << '\t' << o.Kind << '\t' << o.Objects << '\t' << o.Decoded << '\t' << o.Failed << '\t'
               << o.Code;
        for (const std::string& name : kCountColumns) {
            report << '\t' << o[name];
            totals[name] += o[name];
        }
        const std::map<std::string, std::string>& d = drawn[drawnRow++];
        if (const auto it = d.find("image_placements"); it != d.end())
            ComparePlacements(run.File, it->second, placements);
        for (const std::string& name : kDrawerColumns) {
            const auto it = d.find(name);
            report << '\t' << (it == d.end() ? "-" : it->second);
        }
        report << '\n';
    }
    report.close();

    std::cout << "corpus: " << files.size() << " files, " << counts["ok"] << " ok, " << counts["error"] << " error, "
              << counts["crash"] << " crash, " << counts["timeout"] << " timeout; " << objects << " objects, "
              << decoded << " streams decoded, " << failed << " failed (" << PLOTMERE_BINARY_DIR
              << "/corpus-report.tsv)\n  totals:";
    for (const std::string& name : kCountColumns)
        std::cout << ' ' << name << '=' << totals[name];
    std::cout << std::endl;
    // Images in soft-mask groups and in annotation appearances, which
    // pdfimages lists and the drawer does not place, are left out.
    std::cout << "image placements: " << placements.equal << " of " << placements.pages
              << " drawn pages equal pdfimages -list, " << placements.explained << " differ for a known reason\n";
    for (const std::string& d : placements.differing)
        std::cout << "  " << d << "\n";
    EXPECT_GE(placements.pages, 400);
    EXPECT_GE(double(placements.equal), 0.99 * double(placements.pages - placements.explained));
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
}

} // namespace
} // namespace Zorvane::Folian::COS
