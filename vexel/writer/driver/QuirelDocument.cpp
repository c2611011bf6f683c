/*
 * Turns a list of pages into DXF or DWG drawings, one file for each page that has something to
 * write. The constructor checks its arguments and runs Convert, which takes the pages in list
 * order: draw, lay out, write the entities into a body, put the body on disk between header and
 * footer. The entity writer, the body and the running handle are shared by all pages, so the order
 * of pages shows in the handles. A failure rolls back the files already written; engine errors
 * then pass on as they are, others are raised again with the page's number.
 */
#include "vexel/writer/driver/QuirelDocument.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "vexel/core/ErrorCodes.h"
#include "vexel/core/bitmap/Bitmap.h"
#include "vexel/core/document/Seams.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/drawing/base/Draw.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/layout/BuildLayout.h"
#include "vexel/tokens/token/Token.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"
#include "vexel/writer/drawer/AsyncPageDrawer.h"
#include "vexel/writer/driver/OutputFiles.h"
#include "vexel/writer/driver/PageSteps.h"
#include "vexel/writer/driver/TokenOrder.h"
#include "vexel/writer/dxf/EntityWriter.h"
#include "vexel/writer/dxf/TagWriter.h"
#include "vexel/writer/frame/HeaderPatches.h"
#include "vexel/writer/frame/Resources.h"

namespace Zorvane::Vexel {
namespace {

constexpr const char* kFunction = "Zorvane::Vexel::QuirelDocument::QuirelDocument";

Quelm::WString Decimal(std::int64_t value)
{
    // Digits and the minus sign are ASCII, so widening them one by one gives the same text.
    const std::string text = std::to_string(value);
    return Quelm::WString(text.begin(), text.end());
}

} // namespace

// The drawing switches of drawing output: text on, images and vector
// graphics off in the first pass (the second pass turns vector graphics
// on), no form widgets, the drawing-output switch set, shading tiling off.
ConversionSwitches DrawingSwitchesOf(const Options& options)
{
    ConversionSwitches s = ConversionSwitches::FromOptions(options);
    s.Set(ConversionSwitches::kImagesDrawn, false);
    s.Set(ConversionSwitches::kVectorGraphics, false);
    s.SetFormConversionMethod(0);
    s.Set(ConversionSwitches::kHeaderFooterPass, false);
    s.Set(ConversionSwitches::kDrawingOutput, true);
    s.Set(ConversionSwitches::kSpreadsheetOutput, false);
    s.Set(ConversionSwitches::kPageRotation, false);
    s.Set(ConversionSwitches::kWideReach, false);
    s.Set(ConversionSwitches::kShadingTiling, false);
    return s;
}

// Works on a copy. Convert gives the copy to the drawer and the layout, while the entity writer
// and PageWritingOf read the caller's own options.
Options DrawingOptionsOf(const Options& options)
{
    Options drawing = options;
    drawing.SetProcessAnnots(false);
    drawing.SetRotatedCharsToBkgrnd(false);
    return drawing;
}

namespace {

// Everything one page leaves behind is released when the page is done or
// the conversion fails on it.
struct PageState {
    std::shared_ptr<Tokenizer> tokenizer;
    std::shared_ptr<Draw> drawer;
};

// The conversion proper; the constructor wraps it in the failure handling.
void Convert(const std::vector<PageToConvert>& pages, const Options& options, int kind,
             const Quelm::WString& outputPath, std::vector<Quelm::WString>& results, const Page*& current)
{
    const PageWriting writing = PageWritingOf(options);
    // The constructor lets just 6 and 7 through, so not 7 means DXF here.
    const bool dwg = kind == 7;
    results.reserve(pages.size());

    const Options drawing = DrawingOptionsOf(options);
    const ConversionSwitches switches = DrawingSwitchesOf(drawing);
    auto fonts = std::make_shared<FontTrackers>();
    // Runs on through all pages: if page 1 uses 201 to 203, the next page that writes an entity
    // starts at 204.
    std::int64_t handle = 201;

    EntityWriter writer(EntityOptions::FromOptions(options), fonts);
    // Declared outside the try so that the handler can still reach it to roll back.
    OutputFiles files(outputPath, options.GetMultOutputFileNameDelim(), pages.size(), dwg, writing.colored, results);
    try {
        // Lives inside the try, so on a failure it is already destroyed when RollBack runs.
        AsyncPageDrawer drawer(drawing, switches, fonts, pages);
        PageBody body;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const PageToConvert& entry = pages[i];
            // Set before the page is drawn, so that a failure in any of its steps can be reported
            // with its number.
            current = entry.page.get();
            PageState page;
            drawer.Draw(entry.page, page.tokenizer, page.drawer);
            const bool vector = LayOutPage(*page.tokenizer, *page.drawer, entry, drawing, writing);
            // The second pass was the content's last reader: its operators
            // need not stay beside the page's shapes and body while it is
            // written.
            entry.page->ReleaseContent();
            WritePage(*page.tokenizer, entry, vector, writing, writer, body, files, i + 1, handle);
        }
        current = nullptr;
    } catch (...) {
        files.RollBack();
        throw;
    }
    // Gets here without a path when every page's body stayed empty. No file was written then, so
    // there is nothing to roll back.
    if (results.empty())
        Raise(nothingToConvert, kFunction, 9099);
}

void RunConversion(const DocInfo& info, const std::vector<PageToConvert>& pages, const Options& options, int kind,
                   const Quelm::WString& path, std::string& buffer, std::vector<Quelm::WString>& results)
{
    (void)buffer;
    QuirelDocument(info, pages, options, kind, path, results);
}

} // namespace

PageWriting PageWritingOf(const Options& options)
{
    PageWriting writing;
    writing.colored = options.GetAutoCADColored();
    writing.topMargin = options.GetPageMargins() == PageMarginsMode::UseDefault ? 1.0 : options.GetTopMargin();
    // Any one of the three options is enough to skip the second pass.
    writing.graphics = !options.GetColParToPlainText() && !(options.GetNoGraphicsInRTF() || options.GetNoColPars());
    return writing;
}

bool LayOutPage(Tokenizer& tokenizer, Draw& drawer, const PageToConvert& entry, const Options& drawing,
                const PageWriting& writing)
{
    // Drawing output writes every token the tokenizer kept, whatever
    // the regions selected.
    tokenizer.MarkTokensInRegions(entry.regions);
    for (Token* t = tokenizer.GetChainHead(); t; t = t->next)
        t->selected = true;
    // Has to follow the loop above, which selects empty tokens too; WritePage passes over what is
    // not selected.
    for (Token* t = tokenizer.GetChainHead(); t; t = t->next)
        if (t->isEmpty)
            t->selected = false;
    BuildLayout(tokenizer, 0, static_cast<int>(drawing.GetOCR().GetMode()), 1);

    // Starts from the tokenizer's own switch, so shapes may be written even when the second pass
    // is skipped.
    bool vector = tokenizer.GetSwitches().IsSet(ConversionSwitches::kLinesToRTF);
    if (writing.graphics) {
        tokenizer.GetSwitches().Set(ConversionSwitches::kLinesToRTF, true);
        vector = true;
        DrawPageFlags flags = DrawPageFlags::FromOptions(drawing);
        flags.writerFlag = 0;
        flags.raster = 0;
        Bitmap scratch;
        drawer.Draw2ndPass(scratch, 1, &flags, 0, 0, 0, 0);
    }
    return vector;
}

void WritePage(Tokenizer& tokenizer, const PageToConvert& entry, bool vector, const PageWriting& writing,
               EntityWriter& writer, PageBody& body, OutputFiles& files, std::uint64_t position,
               std::int64_t& handle)
{
    // Frees the copies when a step below throws. The normal path frees them itself and then nulls
    // list, so they are not deleted twice.
    struct Ordered {
        Token* list = nullptr;
        ~Ordered() { DeleteTokenList(list); }
    } ordered;
    const bool colored = writing.colored;
    const double topMargin = writing.topMargin;
    const double width = entry.page->GetWidth(false);
    const double height = entry.page->GetHeight(false);
    ordered.list = CopyInDrawingOrder(tokenizer.GetChainHead());
    Iterator<ShapeList> shapes;
    if (tokenizer.shapes && !tokenizer.shapes->empty())
        shapes = tokenizer.shapeIterator;

    const EntityOptions& entityOptions = writer.GetOptions();
    const HeaderValues values{0, entityOptions.millimetres, width, height, entityOptions.transitionX,
                              entityOptions.transitionY};
    writer.SetPage(height, static_cast<int>(entry.page->GetNumber()));
    // The background takes the first handle of its page, and it leaves the body filled, so a
    // coloured page gets a file even without text or shapes.
    if (colored)
        WriteBackgroundHatch(body, handle++, values);
    for (Token* t = ordered.list; t; t = t->next) {
        if (!t->selected || t->type != Token::kText)
            continue;
        if (vector && shapes.HasItem())
            writer.InsertShape(body, shapes, handle, colored, 0);
        // Page coordinates run down and the drawing's run up, so y is flipped: height 792, top 88
        // and margin 1 give 792 - 87 = 705.
        writer.InsertDXFMText(body, t->left, height - (t->top - topMargin), height - (t->bottom - topMargin),
                              handle, *t, colored);
        ++handle;
    }
    // Shapes still waiting after the last text, or on a page without text, are written here.
    if (vector && shapes.HasItem())
        writer.InsertShape(body, shapes, handle, colored, 0);

    tokenizer.ClearShapes();
    DeleteTokenList(ordered.list);
    ordered.list = nullptr;
    tokenizer.DeletePageTokens(true);

    // An empty page gets no file but still uses up its position: with page 2 of 3 empty, the files
    // are plan-1 and plan-3.
    if (!body.Empty()) {
        std::string header = GetResourceDataStr(colored ? "DXF/Header18" : "DXF/Header");
        HeaderValues patch = values;
        // Known only now that the entities are written: after a last entity 203 the header gets
        // 204.
        patch.nextHandle = handle;
        PatchHeader(header, colored, patch);
        files.Write(position, header, body.Parts(), GetResourceDataStr("DXF/Footer"), Decimal(entry.page->GetNumber()));
        body.Clear();
    }
    tokenizer.GetSwitches().Set(ConversionSwitches::kLinesToRTF, false);
    tokenizer.colPars.clear();
}

QuirelDocument::QuirelDocument(const DocInfo& info, const std::vector<PageToConvert>& pages, const Options& options,
                               int kind, const Quelm::WString& outputPath, std::vector<Quelm::WString>& results)
    : info_(info), pages_(pages)
{
    // Comes before the checks, so a refused call also leaves no old paths behind.
    results.clear();
    if (pages_.empty())
        Raise(operationNotAvailable, kFunction, 6299);
    if (outputPath.empty() || (kind != 6 && kind != 7))
        Raise(wrongParam, kFunction, 6303, Decimal(kind));
    const Page* current = nullptr;
    // Captures current by reference, so it gives the page at the time of the failure, or an empty
    // string when there is none.
    const auto number = [&current]() { return current ? Decimal(current->GetNumber()) : Quelm::WString(); };
    try {
        Convert(pages_, options, kind, outputPath, results, current);
    } catch (const Quelm::Errors&) {
        results.clear();
        throw;
    } catch (const std::exception& e) {
        results.clear();
        Quelm::Raise(Quelm::StdExceptionToErrorData(e), kFunction, 9682, number());
    } catch (...) {
        results.clear();
        Raise(unknown, kFunction, 9707, number());
    }
}

QuirelDocument::~QuirelDocument() = default;

void InstallQuirelConversion() { InstallConversion(&RunConversion); }

} // namespace Zorvane::Vexel
