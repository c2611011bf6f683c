// One file through the page drawers as a child process, so that the corpus
// walk records a crash or a hang of the drawer for that file alone:
//
//     vexel_drawing_corpus_probe FILE [PASSWORD]
//
// Draws every page as the first pass of a DXF conversion does (mode 0 with
// text on, images and vector graphics off; the second pass, which makes
// the shapes, is left out: it doubles the drawing time) and prints one
// line: "ok", then name=value fields, tab-separated, summed over the
// pages: glyphs (collected), tokens (visible text tokens), shapes (of that
// pass), hlines, vlines, filled_rects,
// content_dropped_operators, bitmap_tokens, image_placements (per page,
// comma-separated: bitmap tokens and the images of more than 10 x 10
// samples left out as invisible or hidden by the text rendering mode, what
// pdfimages -list lists of those; "E" for a page that ends with an error)
// control_tokens and link_areas (of a collecting pass with widgets as
// controls, run on the pages with annotations), content_info (each page's
// content byte, comma-separated, "E" where the analysis fails) and
// draw_error. With PLOTMERE_PROBE_BITMAPS set to a folder, images are drawn
// at their own resolution and every bitmap token is written there as
// PAGE_INDEX_LEFT_TOP_clip_rotation.ppm (raw RGB, or PGM for the gray
// models), its whole box on a line of boxes.tsv there, for a comparison
// with pdfimages by hand.
// (the first page error's code,
// "-" if none; "open:" before it when the file does not open). Exits 0
// whenever it got that far.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "quelm/Errors.h"
#include "quelm/Text.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/core/module/Module.h"
#include "vexel/core/pdf/Document.h"
#include "vexel/core/pdf/Page.h"
#include "vexel/drawing/DrawerFactories.h"
#include "vexel/core/pdf/SharedRecursiveLock.h"
#include "vexel/drawing/pdf/AnnotationReader.h"
#include "vexel/drawing/pdf/Draw.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/tokenizer/ConversionSwitches.h"
#include "vexel/tokens/token/BitmapToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

using namespace Zorvane;
using namespace Zorvane::Vexel;

namespace {

struct Totals {
    std::size_t glyphs = 0, tokens = 0, shapes = 0, hlines = 0, vlines = 0, filledRects = 0, dropped = 0;
    std::size_t bitmaps = 0, controls = 0, links = 0;
    std::string placements, contentInfo;
    std::string error = "-";
};

void WriteBitmap(const std::string& folder, std::uint32_t page, int index, const BitmapToken& token)
{
    const Bitmap& b = token.bitmap;
    const int bytes = b.GetColorModel() <= 1 ? 1 : 3;
    char name[160];
    std::snprintf(name, sizeof name, "/%u_%d_%d_%d_%d_%d.%s", page, index, static_cast<int>(token.box.x1),
                  static_cast<int>(token.box.y1), token.clipped ? 1 : 0, token.rotation, bytes == 1 ? "pgm" : "ppm");
    std::ofstream(folder + "/boxes.tsv", std::ios::app) << (name + 1) << '\t' << token.box.x1 << '\t' << token.box.y1
                                                        << '\t' << token.box.x2 << '\t' << token.box.y2 << '\n';
    std::ofstream out(folder + name, std::ios::binary);
    out << (bytes == 1 ? "P5\n" : "P6\n") << b.GetWidth() << " " << b.GetHeight() << "\n255\n";
    const int stride = bytes + (b.HasAlpha() ? 1 : 0);
    for (std::uint32_t y = 0; y < b.GetHeight(); ++y)
        for (std::uint32_t x = 0; x < b.GetWidth(); ++x)
            out.write(reinterpret_cast<const char*>(b.GetPixels().data()) + y * b.GetStride() + x * stride, bytes);
}

std::string Code(const Quelm::Errors& e) { return e.HasErrors() ? e.back().Code : "Vexel::unknown"; }

void DrawAll(const Quelm::WString& path, const std::string& password, Totals& totals)
{
    Options options;
    options.SetPageAutoRotationThreshold(0);
    const char* bitmapDir = std::getenv("PLOTMERE_PROBE_BITMAPS");
    if (bitmapDir)
        options.SetDownsampleImages(false);
    std::unique_ptr<PDF::Document> document;
    try {
        document = std::make_unique<PDF::Document>(options, path, password);
    } catch (const Quelm::Errors& e) {
        totals.error = "open:" + Code(e);
        return;
    }
    const auto fonts = std::make_shared<FontTrackers>();
    const std::uint32_t pages = static_cast<std::uint32_t>(document->GetPageCount());
    for (std::uint32_t n = 1; n <= pages; ++n) {
        std::string placed = "E";
        try {
            PDF::Draw draw(document.get(), document->GetPDFPage(n));
            ConversionSwitches switches = ConversionSwitches::FromOptions(options);
            switches.Set(ConversionSwitches::kImagesDrawn, false);
            switches.Set(ConversionSwitches::kVectorGraphics, false);
            switches.SetFormConversionMethod(0);
            switches.Set(ConversionSwitches::kDrawingOutput, true);
            switches.Set(ConversionSwitches::kShadingTiling, false);
            const auto tokenizer = draw.TokenizePage(options, fonts, &switches, nullptr);
            totals.glyphs += draw.GetCollectedGlyphs();
            totals.dropped += draw.GetDroppedOperators();
            for (Token* t = tokenizer->GetChainHead(); t; t = t->next)
                totals.tokens += t->type == Token::kText && !t->isEmpty ? 1 : 0;
            totals.hlines += tokenizer->horLines.size();
            totals.vlines += tokenizer->vertLines.size();
            totals.filledRects += tokenizer->filledRects.size();
            totals.shapes += tokenizer->shapes ? tokenizer->shapes->size() : 0;
            totals.bitmaps += draw.GetBitmapTokens();
            if (bitmapDir) {
                int index = 0;
                for (Token* t = tokenizer->GetChainHead(); t; t = t->next)
                    if (t->type == Token::kBitmap)
                        WriteBitmap(bitmapDir, n, index++, t->AsBitmap());
            }
            placed = std::to_string(draw.GetBitmapTokens() + draw.GetImagesPassedOver());
            // Pages with annotations again as a collecting pass sees them:
            // link areas, and widgets as controls.
            bool annotated = tokenizer->HasWidgets();
            if (!annotated) {
                const SharedRecursiveLock lock(document->GetCore());
                annotated = !PDF::ReadLinkAnnotations(*document->GetCore(), document->GetPDFPage(n)->GetPageADP()).empty();
            }
            if (annotated) {
                PDF::Draw collect(document.get(), document->GetPDFPage(n));
                ConversionSwitches controls = ConversionSwitches::FromOptions(options);
                controls.SetFormConversionMethod(1);
                const auto collected = collect.TokenizePage(options, fonts, &controls, nullptr);
                totals.controls += collect.GetControlTokens();
                totals.links += collected->linkAreas.size();
            }
        } catch (const Quelm::Errors& e) {
            if (totals.error == "-")
                totals.error = Code(e);
        }
        totals.placements += (n > 1 ? "," : "") + placed;
        std::string info = "E";
        try {
            info = std::to_string(document->GetPDFPage(n)->GetContentInfo().GetValue());
        } catch (const Quelm::Errors&) {
        }
        totals.contentInfo += (n > 1 ? "," : "") + info;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: vexel_drawing_corpus_probe FILE [PASSWORD]\n";
        return 2;
    }
    Quelm::WString libDir, path;
    Quelm::U8ToU16(PLOTMERE_LIB_DIR, libDir);
    Quelm::U8ToU16(argv[1], path);
    const Quelm::Errors start = Initialize({libDir}, u"");
    if (start.HasErrors()) {
        std::cerr << "initialisation failed: " << start.back().Code << "\n";
        return 3;
    }
    InstallDrawerFactories();
    Totals t;
    DrawAll(path, argc > 2 ? argv[2] : "", t);
    std::cout << "ok\tglyphs=" << t.glyphs << "\ttokens=" << t.tokens << "\tshapes=" << t.shapes << "\thlines=" << t.hlines
              << "\tvlines=" << t.vlines << "\tfilled_rects=" << t.filledRects
              << "\tcontent_dropped_operators=" << t.dropped << "\tbitmap_tokens=" << t.bitmaps
              << "\timage_placements=" << (t.placements.empty() ? "-" : t.placements)
              << "\tcontrol_tokens=" << t.controls << "\tlink_areas=" << t.links
              << "\tcontent_info=" << (t.contentInfo.empty() ? "-" : t.contentInfo) << "\tdraw_error=" << t.error
              << std::endl;
    UnInitialize();
    return 0;
}
