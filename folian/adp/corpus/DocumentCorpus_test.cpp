// Every PDF of the corpus through the document layer and the typed document,
// each in a child process of its own with a time limit, on all cores. Writes
// corpus-report.tsv into the build folder and fails on a crash or a hang,
// on a file qpdf checks as ok that does not open or fails to decode a
// stream qpdf decodes too (or an object), and on encrypted files that do
// not open with their known password or open with a wrong one.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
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

struct Outcome {
    std::string Kind = "crash"; // ok, error, crash, timeout
    long Objects = 0, Decoded = 0, Failed = 0, StrictFailed = 0, ObjectFailures = 0;
    std::string Code, Function, Note;
    int Line = 0;
    long TypedObjects = 0, TypedFailed = 0;
    // fonts
    long Fonts = 0, FontErrors = 0;
    // Painting resources.
    long Shadings = 0, Patterns = 0, GStates = 0, PaintErrors = 0;
    // Image XObjects reachable from the pages, and those that failed.
    long Images = 0, ImageErrors = 0;
    // Content columns.
    long Operators = 0, ContentErrors = 0;
    // Pages reached from the catalog; 1 when reaching them failed.
    long Pages = 0, PageErrors = 0;
};

Outcome Parse(const std::string& line)
{
    Outcome o;
    std::vector<std::string> f;
    std::stringstream in(line);
    for (std::string cell; std::getline(in, cell, '\t');)
        f.push_back(cell);
    if (f.size() < 12 || (f[0] != "ok" && f[0] != "error"))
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
    o.TypedObjects = std::atol(f[10].c_str());
    o.TypedFailed = std::atol(f[11].c_str());
    // fonts
    if (f.size() >= 14) {
        o.Fonts = std::atol(f[12].c_str());
        o.FontErrors = std::atol(f[13].c_str());
    }
    // Painting resources.
    if (f.size() >= 18) {
        o.Shadings = std::atol(f[14].c_str());
        o.Patterns = std::atol(f[15].c_str());
        o.GStates = std::atol(f[16].c_str());
        o.PaintErrors = std::atol(f[17].c_str());
    }
    // Image XObjects.
    if (f.size() >= 20) {
        o.Images = std::atol(f[18].c_str());
        o.ImageErrors = std::atol(f[19].c_str());
    }
    // Content columns.
    if (f.size() >= 22) {
        o.Operators = std::atol(f[20].c_str());
        o.ContentErrors = std::atol(f[21].c_str());
    }
    // Pages.
    if (f.size() >= 24) {
        o.Pages = std::atol(f[22].c_str());
        o.PageErrors = std::atol(f[23].c_str());
    }
    return o;
}

// Runs every probe, at most `jobs` at a time, killing one that passes the
// time limit.
std::vector<Outcome> RunAll(const std::vector<ProbeRun>& runs, const fs::path& corpus, const fs::path& scratch,
                            double limitSeconds, unsigned jobs)
{
    std::vector<std::vector<std::string>> args;
    for (const ProbeRun& run : runs) {
        args.push_back({(corpus / run.File).string()});
        args.back().insert(args.back().end(), run.Args.begin(), run.Args.end());
    }
    const std::vector<Testing::ProbeResult> results =
        Testing::RunProbes(CORPUS_PROBE_PATH, args, scratch, limitSeconds, jobs);
    std::vector<Outcome> outcomes(runs.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        const Testing::ProbeResult& r = results[i];
        Outcome& o = outcomes[i];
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
bool IsKnownRefusal(const Outcome& o)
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

std::string Describe(const Outcome& o)
{
    return o.Kind + " " + o.Code + " " + o.Function + ":" + std::to_string(o.Line) + " " + o.Note;
}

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
    const unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    const std::vector<Outcome> outcomes =
        RunAll(runs, corpus, fs::path(PLOTMERE_BINARY_DIR) / "corpus-probe", limit, jobs);

    std::vector<std::string> failures;
    std::map<std::string, long> counts;
    long objects = 0, decoded = 0, failed = 0, typed = 0, typedFailed = 0, images = 0, imageErrors = 0;
    long paint[4] = {0, 0, 0, 0};
    long operators = 0, contentErrors = 0; // content columns
    long pages = 0;
    std::ofstream report(fs::path(PLOTMERE_BINARY_DIR) / "corpus-report.tsv");
    report << "file\toutcome\tobjects\tstreams_decoded\tstreams_failed\terror\ttyped_objects\ttyped_failed"
           // fonts
           << "\tfonts\tfont_errors"
           // Painting resources.
           << "\tshadings\tpatterns\tgstates\tpaint_errors"
           // Image XObjects.
           << "\timages\timage_errors"
           << "\toperators\tcontent_errors" // content columns
           << "\tpages\tpage_errors"
           << "\n";
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const ProbeRun& run = runs[i];
        const Outcome& o = outcomes[i];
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
            if (o.Kind == "ok" && (o.TypedObjects + o.TypedFailed != o.Objects + o.ObjectFailures ||
                                   o.TypedFailed != o.Failed + o.ObjectFailures))
                failures.push_back(label + ": the typed document loads " + std::to_string(o.TypedObjects) +
                                   " objects, " + std::to_string(o.TypedFailed) + " fail: " + Describe(o));
            // fonts: every font a qpdf-"ok" file reaches builds.
            if (qpdfOk && o.Kind == "ok" && o.FontErrors > 0)
                failures.push_back(label + ": " + std::to_string(o.FontErrors) + " of " + std::to_string(o.Fonts) +
                                   " fonts fail to build");
            // Painting resources: each builds, writes and reads back alike.
            if (qpdfOk && o.PaintErrors > 0)
                failures.push_back(label + ": " + std::to_string(o.PaintErrors) +
                                   " graphics states, patterns or shadings fail to build or to round-trip");
            // Every image a well-formed file draws with builds, but for
            // the images the strict rules refuse.
            if (qpdfOk && o.ImageErrors != KnownImageFailures(run.File))
                failures.push_back(label + ": " + std::to_string(o.ImageErrors) + " image XObjects fail: " +
                                   Describe(o));
            // Pages: the typed catalog's page tree has qpdf's page count.
            if (qpdfOk && o.Kind == "ok" && (o.PageErrors > 0 || std::to_string(o.Pages) != m->second.QpdfPages))
                failures.push_back(label + ": " + std::to_string(o.Pages) + " pages (" +
                                   std::to_string(o.PageErrors) + " errors), qpdf " + m->second.QpdfPages);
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
        typed += o.TypedObjects;
        typedFailed += o.TypedFailed;
        images += o.Images;
        imageErrors += o.ImageErrors;
        report << run.File << '\t' << o.Kind << '\t' << o.Objects << '\t' << o.Decoded << '\t' << o.Failed << '\t'
               << o.Code << '\t' << o.TypedObjects << '\t' << o.TypedFailed
               // fonts
               << '\t' << o.Fonts << '\t' << o.FontErrors;
        // Painting resources.
        report << '\t' << o.Shadings << '\t' << o.Patterns << '\t' << o.GStates << '\t' << o.PaintErrors;
        // Image XObjects.
        report << '\t' << o.Images << '\t' << o.ImageErrors;
        report << '\t' << o.Operators << '\t' << o.ContentErrors; // content columns
        operators += o.Operators;
        contentErrors += o.ContentErrors;
        // Pages.
        report << '\t' << o.Pages << '\t' << o.PageErrors;
        pages += o.Pages;
        report << '\n';
        paint[0] += o.Shadings;
        paint[1] += o.Patterns;
        paint[2] += o.GStates;
        paint[3] += o.PaintErrors;
    }
    report.close();

    std::cout << "corpus: " << files.size() << " files, " << counts["ok"] << " ok, " << counts["error"] << " error, "
              << counts["crash"] << " crash, " << counts["timeout"] << " timeout; " << objects << " objects, "
              << decoded << " streams decoded, " << failed << " failed; typed " << typed << " loaded, " << typedFailed
              << " failed; " << paint[0] << " shadings, " << paint[1] << " patterns, " << paint[2]
              << " graphics states, " << paint[3] << " paint errors; images " << images << ", " << imageErrors
              << " failed (" << PLOTMERE_BINARY_DIR
              << "/corpus-report.tsv)" << std::endl;
    std::cout << "content: " << operators << " typed operators, " << contentErrors << " page contents failed; "
              << pages << " pages" << std::endl;
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
}

} // namespace
} // namespace Zorvane::Folian::COS
