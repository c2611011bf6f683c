/*
 * Writes small one-page PDFs as text, opens them and renders the page into a buffer kept with the
 * result, where tests read the pixels back. RenderContent chains the steps: OnePagePdf makes the
 * text, RenderFirstPage opens it, and RenderAgain sizes the buffer and draws. The document stays
 * in the PageRender, so RenderAgain can draw it with another request, but it must have been opened
 * first. A global environment starts the access layer before the tests and shuts it down after
 * them.
 */
#include "folian/rendering/testing/RenderFixture.h"

#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "folian/cos/testing/DocumentFixtures.h"
#include "folian/dal/document/Document.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/dal/module/Module.h"
#include "folian/rendering/testing/PageResources.h"
#include "quelm/Limits.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::DAL::Rendering::Testing {

namespace {

// The access layer (colour profiles, fonts) for every test of the folder.
class DalEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Quelm::WString folder;
        Quelm::U8ToU16(PLOTMERE_LIB_DIR, folder);
        const Quelm::Errors errors = DAL::Initialize({folder}, u"");
        ASSERT_FALSE(errors.HasErrors()) << errors.front().Code;
    }
    void TearDown() override { DAL::UnInitialize(); }
};

// Registered while statics are initialized, so it is in place before the tests run; GoogleTest
// owns the object and deletes it.
const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new DalEnvironment);

} // namespace

std::string OnePagePdf(const std::string& content, const std::string& resources,
                       const std::vector<std::string>& objects, double width, double height)
{
    COS::Testing::PdfText pdf;
    std::ostringstream box;
    box << "[0 0 " << width << ' ' << height << ']';
    pdf.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox " + box.str() + " /Resources << " + resources +
                   " >> /Contents 4 0 R >>");
    pdf.Stream(4, "", content);
    // Numbers 1 to 4 are taken above. After the loop this is one past the last object, which is
    // what /Size needs: two objects get 5 and 6, and /Size is 7.
    std::int64_t number = 5;
    for (const std::string& body : objects) {
        // The first bar parts dictionary entries from data, so "stream:/N 3|abc" has the entries
        // "/N 3" and the data "abc"; a later bar belongs to the data.
        if (body.rfind("stream:", 0) == 0) {
            const std::size_t bar = body.find('|');
            pdf.Stream(number++, body.substr(7, bar - 7), body.substr(bar + 1));
        } else {
            pdf.Obj(number++, body);
        }
    }
    pdf.XRef().Trailer("/Size " + std::to_string(number) + " /Root 1 0 R").StartXRef();
    return pdf.Text();
}

// The first byte alone counts: on RGB with paper 255, pure red (255, 0, 0) passes for paper.
std::size_t PageRender::Painted(std::uint8_t paper) const
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < pixels.size(); i += std::size_t(bytesPerPixel))
        n += pixels[i] != paper;
    return n;
}

double PageRender::Ink() const
{
    double ink = 0;
    for (std::size_t i = 0; i < pixels.size(); i += std::size_t(bytesPerPixel))
        ink += (255 - pixels[i]) / 255.0;
    return ink;
}

void RenderFirstPage(PageRender& page, const std::string& pdf, const RenderRequest& request)
{
    page.document = std::make_shared<DAL::Document>(COS::Testing::MakeStream(pdf), nullptr, DocumentSettings{});
    RenderAgain(page, request);
}

void RenderAgain(PageRender& page, const RenderRequest& request)
{
    const std::shared_ptr<Core>& core = page.document->GetCore();
    const auto& leaf = core->GetPageLeaves().at(0);
    // The MediaBox alone sets the size, without the CropBox or the page's Rotate that RenderLeaf
    // applies; turning comes from the request. A 20 x 30 page at scale 2 gives 40 x 60 pixels, or
    // 60 x 40 at 90 degrees.
    const double box[4] = {leaf.MediaBox->llx.AsReal(), leaf.MediaBox->lly.AsReal(), leaf.MediaBox->urx.AsReal(),
                           leaf.MediaBox->ury.AsReal()};
    const bool turned = request.rotation == 90 || request.rotation == 270;
    const double w = (box[2] - box[0]) * request.scale, h = (box[3] - box[1]) * request.scale;
    page.width = std::uint32_t(std::lround(turned ? h : w));
    page.height = std::uint32_t(std::lround(turned ? w : h));
    const int components = request.colorFormat <= 2 ? 1 : request.colorFormat <= 5 ? 3 : 4;
    page.bytesPerPixel = components + (request.alpha ? 1 : 0);
    // Past the pixel limit the renderer must refuse before it touches the
    // buffer: it gets one byte.
    const bool over = std::uint64_t(page.width) * page.height > Quelm::GetLimits().renderPixels;
    page.pixels.assign(over ? 1 : std::size_t(page.width) * page.height * std::size_t(page.bytesPerPixel), 0x5A);
    page.renderer = std::make_unique<Renderer>(page.pixels.data(), page.width, page.height, request.colorFormat,
                                               std::vector<double>{}, request.alpha, 0, box);
    const ContentPtr content = core->GetContent(leaf.page);
    double area[4] = {box[0], box[1], box[2], box[3]};
    page.renderer->Render(core, area, &request.rotation, 2, content->operators, PageResources(leaf), &request.options,
                          request.monitor, request.progress);
}

// Other exception types pass through, such as the std::out_of_range of at(0) for a document
// without pages.
std::pair<std::string, std::string> Raised(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Quelm::Errors& e) {
        std::string data;
        Quelm::U16ToU8(e.back().Data1, data);
        return {e.back().Code, data};
    }
    return {"none", ""};
}

PageRender RenderContent(const std::string& content, const std::string& resources,
                         const std::vector<std::string>& objects, const RenderRequest& request)
{
    PageRender page;
    RenderFirstPage(page, OnePagePdf(content, resources, objects), request);
    // The return keeps the vector's heap block, so the address the renderer was given stays valid.
    return page;
}

} // namespace Zorvane::Folian::DAL::Rendering::Testing
