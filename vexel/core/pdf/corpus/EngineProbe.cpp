// Opens one PDF as an engine document and prints what the engine makes of
// it, one line per item, for the corpus walk (engine_corpus.py):
//   pages <n>
//   page <n> <x1> <y1> <x2> <y2> <rotation> <userunit> <w> <h> <w at 2.5> <h at 2.5> <content or E:code>
//   info <six texts and two dates, tab-separated>
//   trapped <0 True, 1 False, 2 unknown>
//   font <name> <installed font or ->   (with --fonts, per name read from standard input)
//   error <code>
// Usage: vexel_engine_corpus_probe [--fonts] <library folder> <file> [password]

#include <cstdio>
#include <string>

#include "folian/adp/document/Dictionary_DocumentInformation.h"
#include "folian/dal/document/Core.h"
#include "quelm/Text.h"
#include "vexel/core/fonts/FontMatching.h"
#include "vexel/core/module/Module.h"
#include "vexel/core/pdf/Document.h"
#include "vexel/core/pdf/Page.h"
#include "vexel/core/pdf/SharedRecursiveLock.h"
#include "vexel/options/Options.h"

namespace {

using namespace Zorvane;

std::string Utf8(const Quelm::WString& text)
{
    std::string out;
    try {
        Quelm::U16ToU8(text, out);
    } catch (const Quelm::Errors&) {
        out = "<not UTF-16>";
    }
    for (char& c : out) {
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    }
    return out;
}

std::string Date(const Vexel::DocDate& d)
{
    if (!d.present)
        return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%+03d:%02d", d.year, d.month, d.day, d.hour,
                  d.minute, d.second, d.offsetHours, d.offsetMinutes);
    return text;
}

int Probe(const std::string& path, const std::string& password)
{
    Quelm::WString wide;
    Quelm::U8ToU16(path, wide);
    Vexel::Options options;
    Vexel::PDF::Document document(options, wide, password);
    Vexel::Options scaled;
    scaled.SetScale(2.5);
    Vexel::PDF::Document larger(scaled, wide, password);
    std::printf("pages\t%u\n", document.GetPageCount());
    for (std::uint32_t n = 1; n <= document.GetPageCount(); ++n) {
        const auto page = document.GetPDFPage(n);
        const auto& box = page->GetPageBox();
        const auto size = page->GetUnrotatedSize();
        const auto big = larger.GetPage(n)->GetUnrotatedSize();
        std::string content;
        try {
            content = std::to_string(page->GetContentInfo().GetValue());
        } catch (const Quelm::Errors& errors) {
            content = "E:" + (errors.empty() ? std::string("?") : errors.back().Code);
        }
        std::printf("page\t%u\t%.17g\t%.17g\t%.17g\t%.17g\t%u\t%.17g\t%.17g\t%.17g\t%.17g\t%.17g\t%s\n", n, box.x1,
                    box.y1, box.x2, box.y2, page->GetOriginalRotation(), page->GetUserUnit(), size.width,
                    size.height, big.width, big.height, content.c_str());
    }
    try {
        const Vexel::DocInfo info = document.GetDocInfo();
        std::printf("info\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", Utf8(info.Title).c_str(), Utf8(info.Author).c_str(),
                    Utf8(info.Subject).c_str(), Utf8(info.Keywords).c_str(), Utf8(info.Creator).c_str(),
                    Utf8(info.Producer).c_str(), Date(info.CreationDate).c_str(), Date(info.ModDate).c_str());
    } catch (const Quelm::Errors& errors) {
        std::printf("info_error\t%s\n", errors.empty() ? "?" : errors.back().Code.c_str());
    }
    // Trapped is not part of the engine's information; read where the
    // engine reads the rest.
    try {
        const auto& core = document.GetCore();
        const Vexel::SharedRecursiveLock lock(core);
        using Information = Folian::ADP::Dictionary_DocumentInformation;
        std::printf("trapped\t%u\n",
                    unsigned(Information::Read(core->GetDocument(), core->GetInformation()).Trapped));
    } catch (const Quelm::Errors& errors) {
        std::printf("info_error\t%s\n", errors.empty() ? "?" : errors.back().Code.c_str());
    }
    return 0;
}

// Each font name of standard input (one a line, as pdffonts lists them)
// through the installed-font matching, as a PDF font without kept names.
void MatchFonts()
{
    char line[4096];
    while (std::fgets(line, sizeof line, stdin)) {
        std::string name(line);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        if (name.empty())
            continue;
        Quelm::WString wide;
        try {
            Quelm::U8ToU16(name, wide);
        } catch (const Quelm::Errors&) {
            wide = Quelm::StrToWStr(name);
        }
        Quelm::WString match, face, third;
        try {
            if (!Vexel::FontEnum_GetMatch(wide, false, match, face, third))
                match = u"-";
        } catch (const Quelm::Errors& errors) {
            match = u"E:" + Quelm::StrToWStr(errors.empty() ? std::string("?") : errors.back().Code);
        }
        std::printf("font\t%s\t%s\n", Utf8(wide).c_str(), Utf8(match).c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool fonts = argc > 1 && std::string(argv[1]) == "--fonts";
    if (fonts) {
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s [--fonts] <library folder> <file> [password]\n", argv[0]);
        return 2;
    }
    Quelm::WString folder;
    Quelm::U8ToU16(argv[1], folder);
    const Quelm::Errors started = Vexel::Initialize({folder}, u"");
    if (started.HasErrors()) {
        std::printf("error\tstart:%s\n", started.back().Code.c_str());
        return 1;
    }
    int status = 0;
    try {
        status = Probe(argv[2], argc > 3 ? argv[3] : "");
    } catch (const Quelm::Errors& errors) {
        std::printf("error\t%s\n", errors.empty() ? "?" : errors.back().Code.c_str());
    }
    if (fonts)
        MatchFonts();
    std::fflush(stdout);
    const Quelm::Errors stopped = Vexel::UnInitialize();
    if (stopped.HasErrors()) {
        std::printf("error\tstop:%s\n", stopped.back().Code.c_str());
        return 1;
    }
    return status;
}
