/*
 * Supplies pages and a document for tests without parsing anything: StubDocument::Add builds a
 * StubPage, puts it in the document's page list and returns a reference to it. Sizes are computed
 * on each call from the fixed sides and the rotation kept by Page, so they follow later Rotate
 * calls.
 */
#pragma once

#include "vexel/core/document/Document.h"

namespace Zorvane::Vexel::Testing {

// A page of a fixed unrotated size whose size follows the rotation.
class StubPage : public Page {
public:
    StubPage(Document* document, std::uint32_t number, double w, double h, std::uint16_t rotation = 0,
             std::uint8_t content = 0)
        : Page(document, number), w_(w), h_(h)
    {
        // Both setters are protected in Page, so tests choose these starting values through the
        // constructor.
        SetRotations(rotation);
        StoreContentInfo(content);
    }

    std::shared_ptr<Draw> CreateDraw() override { return nullptr; }
    std::shared_ptr<TrivialDrawer> CreateTrivialDrawer(bool, bool, TrivialDrawer::Sink*) override { return nullptr; }
    Quelm::Size<Space> GetSize(bool useGroup) const override
    {
        const std::uint16_t r = GetRotation(useGroup);
        return r == 90 || r == 270 ? Quelm::Size<Space>(h_, w_) : Quelm::Size<Space>(w_, h_);
    }
    Quelm::Size<UnrotatedSpace> GetUnrotatedSize() const override { return {w_, h_}; }
    Quelm::Size<OriginalSpace> GetOriginalSize() const override
    {
        const std::uint16_t r = GetOriginalRotation();
        return r == 90 || r == 270 ? Quelm::Size<OriginalSpace>(h_, w_) : Quelm::Size<OriginalSpace>(w_, h_);
    }
    Bitmap& Render(Bitmap& bitmap, const Quelm::Box<Space>&, double&, int, bool, Quelm::ProgressReporter*) override
    {
        return bitmap;
    }

private:
    double w_, h_;
};

// A document of stub pages.
class StubDocument : public Document {
public:
    explicit StubDocument(const Options& options, std::size_t pages = 0) : Document(options)
    {
        // Three pages get widths 100, 200 and 300, so they can be told apart by width.
        for (std::size_t i = 0; i < pages; ++i)
            Add(100.0 * double(i + 1), 200.0);
    }
    StubPage& Add(double w, double h, std::uint16_t rotation = 0, std::uint8_t content = 0)
    {
        // The count is read before the push, so numbering starts at 1; Page refuses 0.
        pages_.push_back(std::make_shared<StubPage>(this, GetPageCount() + 1, w, h, rotation, content));
        return static_cast<StubPage&>(*pages_.back());
    }
};

} // namespace Zorvane::Vexel::Testing
