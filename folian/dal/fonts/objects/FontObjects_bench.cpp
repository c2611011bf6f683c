// Font objects over the corpus, run by hand:
//
//     cmake --build build --target bench_font_objects && build/bin/bench_font_objects [CORPUS_DIR]
//
// For every file that opens (qpdf's check "ok" or "warnings", unencrypted):
// every font dictionary built through a fresh font cache, timed per kind;
// then the text of every page walked (content parsed, fonts built, every
// shown code decoded), cold and again with the fonts cached; beside it
// `mutool draw -F stext` of the files with text (CPU time of the child from
// wait4). All times are CPU time.
//
// Figures (g++ 12 -O2, one core of a shared 8-core machine under a load of
// 25 to 30, a test suite running beside it; 302 of 310 files open; 212
// files with text, 648 text pages, 179027 shown codes; one file left out,
// which mutool does not finish in 30 s):
//   fonts built per second of CPU, by kind (count in brackets)
//     Type1, embedded Type 1 program (31)             1096
//     Type1, embedded CFF (87)                        1476
//     Type1, not embedded: installed substitute (177)  412
//     TrueType, embedded (68)                          306
//     TrueType, not embedded (13)                      642
//     Type0 over CIDFontType0 (38)                     817
//     Type0 over CIDFontType2 (63)                     101
//     Type3 (12)                                      1231
//   page walk with the fonts built           0.625 s   286 thousand codes/s
//   page walk with the fonts cached          0.262 s   683 thousand codes/s
//   mutool draw -F stext of the same pages  33.0 s
// The walk takes 0.02 of mutool's CPU time with the fonts built, 0.01 with
// them cached (mutool also lays the text out in lines and blocks, and
// starts once per file). Building the fonts is 0.36 s of the cold walk.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "folian/adp/core/Document.h"
#include "folian/adp/core/Module.h"
#include "folian/adp/fonts/Dictionary_Font.h"
#include "folian/cos/Document.h"
#include "folian/cos/File.h"
#include "folian/cos/Object.h"
#include "folian/dal/fonts/cache/Fonts.h"
#include "folian/dal/fonts/objects/corpus/PageText.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "quelm/Text.h"

extern char** environ;

namespace {

using namespace Zorvane;
using namespace Zorvane::Folian;

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// CPU seconds of one child, from wait4; -1 when it does not start or does
// not exit by itself (timeout kills the run that loops).
double ChildSeconds(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 124 || WEXITSTATUS(status) == 137)
        return -1;
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::unique_ptr<ADP::Document> Open(const std::string& path)
{
    Quelm::WString wide;
    Quelm::U8ToU16(path, wide);
    try {
        return std::make_unique<ADP::Document>(std::make_shared<IO::File>(wide),
                                               std::make_shared<COS::StandardSecurityHandler>(""), nullptr);
    } catch (const Quelm::Errors&) {
        return nullptr;
    }
}

// The kind of a font dictionary: its Subtype, and for Type 0 the
// descendant's.
std::string Kind(COS::Document& file, const COS::Object& font)
{
    const COS::ObjectPtr subtype = font.Entries.Get("Subtype");
    std::string kind = subtype && subtype->IsName() ? subtype->Text : "?";
    if (kind == "Type1") {
        const COS::ObjectPtr descriptor = font.Entries.Get("FontDescriptor");
        const COS::ObjectPtr d = descriptor && descriptor->IsReference() ? file.ReadIndirectObjectByID(descriptor->ID)
                                                                         : descriptor;
        if (d && d->IsDictionary() && d->Entries.Get("FontFile3"))
            kind = "Type1 (CFF)";
        else if (!d || !d->IsDictionary() || !(d->Entries.Get("FontFile") || d->Entries.Get("FontFile2")))
            kind = "Type1 (not embedded)";
    } else if (kind == "TrueType") {
        const COS::ObjectPtr descriptor = font.Entries.Get("FontDescriptor");
        const COS::ObjectPtr d = descriptor && descriptor->IsReference() ? file.ReadIndirectObjectByID(descriptor->ID)
                                                                         : descriptor;
        if (!d || !d->IsDictionary() || !d->Entries.Get("FontFile2"))
            kind = "TrueType (not embedded)";
    } else if (kind == "Type0") {
        const COS::ObjectPtr descendants = font.Entries.Get("DescendantFonts");
        const COS::ObjectPtr array = descendants && descendants->IsReference()
                                         ? file.ReadIndirectObjectByID(descendants->ID)
                                         : descendants;
        if (array && array->IsArray() && array->Elements.Size() > 0) {
            const COS::ObjectPtr first = array->Elements[0];
            const COS::ObjectPtr cid = first && first->IsReference() ? file.ReadIndirectObjectByID(first->ID) : first;
            const COS::ObjectPtr sub = cid && cid->IsDictionary() ? cid->Entries.Get("Subtype") : nullptr;
            kind += " / " + (sub && sub->IsName() ? sub->Text : std::string("?"));
        }
    }
    return kind;
}

struct KindFigures {
    long fonts = 0, failures = 0;
    double seconds = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const std::string corpus = argc > 1 ? argv[1] : std::string(PLOTMERE_SOURCE_DIR) + "/../shared/corpus";
    Quelm::WString libDir;
    Quelm::U8ToU16(PLOTMERE_LIB_DIR, libDir);
    if (ADP::Initialize({libDir}, u"").HasErrors()) {
        std::fprintf(stderr, "cannot initialise\n");
        return 1;
    }
    std::vector<std::string> files;
    std::ifstream manifest(corpus + "/manifest.tsv");
    std::string line;
    std::getline(manifest, line);
    while (std::getline(manifest, line)) {
        std::vector<std::string> cells;
        std::stringstream in(line);
        for (std::string cell; std::getline(in, cell, '\t');)
            cells.push_back(cell);
        if (cells.size() >= 5 && cells[2] == "no" && (cells[4] == "ok" || cells[4] == "warnings"))
            files.push_back(cells[0]);
    }
    {
        // The process-wide collector is built once, before any timing.
        DAL::Helpers::Fonts warm;
    }

    std::map<std::string, KindFigures> kinds;
    long opened = 0, textFiles = 0, textPages = 0, codes = 0;
    double coldWalk = 0, warmWalk = 0, mutool = 0;
    // Per file with text: its path, its text pages (mutool's list, from 1),
    // its codes and the CPU seconds of our two walks.
    struct TextFile {
        std::string path, pages;
        long codes = 0;
        double cold = 0, warm = 0;
    };
    std::vector<TextFile> withText;
    for (const std::string& relative : files) {
        const std::string path = corpus + "/" + relative;
        std::unique_ptr<ADP::Document> document = Open(path);
        if (!document)
            continue;
        ++opened;
        {
            DAL::Helpers::Fonts fonts;
            COS::Document& file = document->GetFileDocument();
            std::vector<COS::ObjID> ids;
            file.GetIndirectObjectIDs(ids);
            for (const COS::ObjID& id : ids) {
                COS::ObjectPtr object;
                try {
                    object = file.GetIndirectObject(id);
                } catch (const Quelm::Errors&) {
                    continue;
                }
                if (!object || !object->IsDictionary())
                    continue;
                const COS::ObjectPtr type = object->Entries.Get("Type");
                const COS::ObjectPtr subtype = object->Entries.Get("Subtype");
                if (!type || !type->IsName() || type->Text != "Font" || !subtype || !subtype->IsName() ||
                    subtype->Text == "CIDFontType0" || subtype->Text == "CIDFontType2")
                    continue;
                std::string kind;
                try {
                    kind = Kind(file, *object);
                } catch (const Quelm::Errors&) {
                    kind = "?";
                }
                KindFigures& figures = kinds[kind];
                const double start = CpuSeconds();
                try {
                    ADP::SwapablePtr<ADP::Dictionary_Font> handle(document.get(), COS::MakeReference(id), true);
                    fonts.CacheFont(handle);
                    ++figures.fonts;
                } catch (const Quelm::Errors&) {
                    ++figures.failures;
                }
                figures.seconds += CpuSeconds() - start;
            }
        }
        DAL::Helpers::Fonts fonts;
        double start = CpuSeconds();
        const std::vector<DAL::Helpers::Testing::PageText> pages = DAL::Helpers::Testing::WalkPageText(*document, fonts);
        const double cold = CpuSeconds() - start;
        start = CpuSeconds();
        DAL::Helpers::Testing::WalkPageText(*document, fonts);
        const double warm = CpuSeconds() - start;
        long fileCodes = 0;
        std::string list;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (pages[i].Codes == 0)
                continue;
            fileCodes += pages[i].Codes;
            list += (list.empty() ? "" : ",") + std::to_string(i + 1);
        }
        if (fileCodes > 0)
            withText.push_back({path, list, fileCodes, cold, warm});
    }
    // Files that mutool does not finish in 30 s are left out on both sides.
    long timedOut = 0;
    for (const TextFile& f : withText) {
        const double seconds = ChildSeconds(
            {"timeout", "-s", "KILL", "30", "mutool", "draw", "-q", "-F", "stext", "-o", "/dev/null", f.path, f.pages});
        if (seconds < 0) {
            ++timedOut;
            continue;
        }
        mutool += seconds;
        coldWalk += f.cold;
        warmWalk += f.warm;
        codes += f.codes;
        ++textFiles;
        for (const char c : f.pages)
            textPages += c == ',';
        ++textPages;
    }

    std::printf("%ld files open of %zu; %ld with text compared (%ld text pages, %ld shown codes), %ld left out "
                "(mutool does not finish)\n",
                opened, files.size(), textFiles, textPages, codes, timedOut);
    std::printf("%-28s %7s %9s %12s\n", "kind", "fonts", "failures", "fonts/s");
    for (const auto& [kind, f] : kinds)
        std::printf("%-28s %7ld %9ld %12.0f\n", kind.c_str(), f.fonts, f.failures,
                    f.seconds > 0 ? (f.fonts + f.failures) / f.seconds : 0.0);
    std::printf("page walk, fonts built:   %8.3f s CPU  %10.0f codes/s\n", coldWalk, codes / coldWalk);
    std::printf("page walk, fonts cached:  %8.3f s CPU  %10.0f codes/s\n", warmWalk, codes / warmWalk);
    std::printf("mutool draw -F stext:     %8.3f s CPU  (walk / mutool: cold %.2f, cached %.2f)\n", mutool,
                coldWalk / mutool, warmWalk / mutool);
    ADP::UnInitialize();
    return 0;
}
