#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "folian/rendering/Renderer.h"

namespace Zorvane::Folian::DAL {
class Document;
}

namespace Zorvane::Folian::DAL::Rendering::Testing {


// A one-page PDF written as text: the page's MediaBox, its content and its
// resource entries (inside << >>), and further objects from number 5 on
// ("5 0 R" names the first).
std::string OnePagePdf(const std::string& content, const std::string& resources = {},
                       const std::vector<std::string>& objects = {}, double width = 20, double height = 20);

// A page rendered by the renderer core over a buffer of its own.
struct PageRender {
    std::shared_ptr<DAL::Document> document;
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0, height = 0;
    int bytesPerPixel = 3;
    std::unique_ptr<Renderer> renderer;

    // The bytes of the pixel at device column x and row y counted from the
    // top of the page (the buffer's first row in memory).
    const std::uint8_t* At(std::uint32_t x, std::uint32_t top) const
    {
        return pixels.data() + (std::size_t(top) * width + x) * std::size_t(bytesPerPixel);
    }
    // Pixels whose first byte is not `paper`.
    std::size_t Painted(std::uint8_t paper) const;
    // The sum of (255 - first byte) / 255 over the pixels: the area painted
    // black on white.
    double Ink() const;
};

struct RenderRequest {
    std::int32_t colorFormat = 3;
    bool alpha = false;
    // Pixels per point.
    double scale = 1;
    std::int16_t rotation = 0;
    Renderer::RenderOptions options;
    Renderer::Monitor* monitor = nullptr;
    Quelm::ProgressSink* progress = nullptr;
};

// Opens the PDF and renders its first page; the renderer's errors pass on
// (the page then holds what was painted before).
void RenderFirstPage(PageRender& page, const std::string& pdf, const RenderRequest& request = {});
// The first page of the page's open document drawn again, by a new renderer.
void RenderAgain(PageRender& page, const RenderRequest& request = {});
// The same for one page's content and resources.
PageRender RenderContent(const std::string& content, const std::string& resources = {},
                         const std::vector<std::string>& objects = {}, const RenderRequest& request = {});

// The code and Data1 of the last frame that `f` raises; "none" when it
// returns.
std::pair<std::string, std::string> Raised(const std::function<void()>& f);
inline std::string RaisedCode(const std::function<void()>& f) { return Raised(f).first; }

} // namespace Zorvane::Folian::DAL::Rendering::Testing
