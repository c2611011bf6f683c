/*
 * Makes arbitrary bytes the content stream of a fixed one-page PDF and renders that page twice,
 * each time on a new buffer. FuzzRender starts the access layer, turns away long inputs, builds
 * and opens the PDF, parses the content once and hands the same operators to both renderers. The
 * library's errors end one render or the whole input quietly, while other exceptions reach the
 * caller.
 */
#include "folian/rendering/testing/RenderFuzzEntries.h"

#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "folian/cos/testing/DocumentFixtures.h"
#include "folian/dal/document/Document.h"
#include "folian/dal/module/Module.h"
#include "folian/rendering/Renderer.h"
#include "folian/rendering/testing/PageResources.h"
#include "folian/testing/FuzzLimits.h"
#include "quelm/Errors.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::DAL::Rendering::Testing {

namespace {

// 65536 bytes; an input of just that size still runs.
constexpr std::size_t kContentCap = 64 << 10;

const Folian::Testing::FuzzEntry kEntries[] = {{"render", FuzzRender}};

// The page around the input: resources that reach text, states, soft
// masks, patterns, forms, transparency groups (the forms draw themselves
// when asked twice over) and an image with a soft mask.
std::string PageAround(const std::string& content)
{
    COS::Testing::PdfText pdf;
    pdf.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    // The object numbers here must match the Stream calls below: /S takes its mask from the
    // luminosity of group 8, /A from the alpha of group 7.
    pdf.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 64 64] /Contents 4 0 R /Resources << "
               "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
               "/ExtGState << /G << /LW 2 /CA 0.5 /ca 0.5 /BM /Multiply >> "
               "/S << /SMask << /S /Luminosity /G 8 0 R /BC [0.5] >> >> /A << /SMask << /S /Alpha /G 7 0 R >> >> >> "
               "/Pattern << /P 5 0 R >> /XObject << /Fm 6 0 R /Tg 7 0 R /Im 9 0 R >> "
               "/ColorSpace << /CS0 [/Pattern /DeviceRGB] /CS1 [/Indexed /DeviceRGB 1 <FF000000FF00>] >> >> >>");
    // No filter is named, so the input reaches the content parser undecoded.
    pdf.Stream(4, "", content);
    pdf.Stream(5, "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 8 8] /XStep 8 /YStep 8 "
                  "/Resources << >>",
               "0 0 4 4 re f");
    pdf.Stream(6, "/Type /XObject /Subtype /Form /BBox [0 0 32 32] /Resources << /XObject << /Fm 6 0 R >> >>",
               "0 0 1 rg 0 0 16 16 re f");
    // A knockout group drawing itself and the plain form, and a gray group
    // for the luminosity mask.
    pdf.Stream(7, "/Type /XObject /Subtype /Form /BBox [0 0 32 32] /Group << /S /Transparency /K true >> "
                  "/Resources << /XObject << /Fm 6 0 R /Tg 7 0 R >> /ExtGState << /G << /BM /Screen >> >> >>",
               "/G gs 1 0 0 rg 4 4 20 20 re f /Fm Do");
    pdf.Stream(8, "/Type /XObject /Subtype /Form /BBox [0 0 64 64] /Group << /S /Transparency /CS /DeviceGray >>",
               "1 g 8 8 40 40 re f");
    // An image with a soft mask of many more samples than it has.
    pdf.Stream(9, "/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                  "/SMask 10 0 R",
               std::string(16, '\x60'));
    // A checkerboard of 4 x 4 squares: i / 4 changes parity every four columns and i / 256 every
    // four rows of 64. Sample 0 gives 0 and the value 20, sample 4 gives 1 and 230, sample 260
    // gives 65 + 1 and 20 again.
    std::string mask(64 * 64, '\0');
    for (std::size_t i = 0; i < mask.size(); ++i)
        mask[i] = char(((i / 4 + i / 256) % 2) ? 230 : 20);
    pdf.Stream(10, "/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceGray /BitsPerComponent 8",
               mask);
    // Object 10 is the last, so /Size is 11; another object must raise it.
    pdf.XRef().Trailer("/Size 11 /Root 1 0 R").StartXRef();
    return pdf.Text();
}

} // namespace

void InitializeRenderForFuzzing()
{
    // FuzzRender comes here for every input; call_once lets the first call do the work and makes
    // concurrent ones wait for it.
    static std::once_flag once;
    std::call_once(once, [] {
        Quelm::WString folder;
        Quelm::U8ToU16(PLOTMERE_LIB_DIR, folder);
        DAL::Initialize({folder}, u"");
    });
}

void FuzzRender(const std::uint8_t* data, std::size_t size)
{
    InitializeRenderForFuzzing();
    if (size > kContentCap)
        return;
    // Held until the function returns, so it spans opening, parsing and both renders.
    const Folian::Testing::FuzzLimits limits;
    const std::string content(reinterpret_cast<const char*>(data), size);
    try {
        DAL::Document document(COS::Testing::MakeStream(PageAround(content)), nullptr, DocumentSettings{});
        const std::shared_ptr<Core>& core = document.GetCore();
        const auto& leaf = core->GetPageLeaves().at(0);
        const ContentPtr parsed = core->GetContent(leaf.page);
        const double box[4] = {0, 0, 64, 64};
        for (const auto& [format, alpha] : {std::pair{3, false}, std::pair{6, true}}) {
            // Five bytes a pixel fit the larger target, CMYK with alpha; RGB needs three of them.
            std::vector<std::uint8_t> pixels(64 * 64 * 5);
            Renderer renderer(pixels.data(), 64, 64, format, {}, alpha, 0, box);
            double area[4] = {0, 0, 64, 64};
            const std::int16_t rotation = 0;
            // Caught inside the loop, so that an error on the RGB target does not keep the CMYK
            // one from running.
            try {
                renderer.Render(core, area, &rotation, 2, parsed->operators, PageResources(leaf), nullptr, nullptr,
                                nullptr);
            } catch (const Quelm::Errors&) {
            }
        }
    } catch (const Quelm::Errors&) {
    }
}

const Folian::Testing::FuzzEntry* RenderFuzzEntriesBegin() { return std::begin(kEntries); }
const Folian::Testing::FuzzEntry* RenderFuzzEntriesEnd() { return std::end(kEntries); }

} // namespace Zorvane::Folian::DAL::Rendering::Testing
