/*
 * Draws pages into tokenizers through DrawPage, either on the caller's thread or ahead of it on a
 * LookAhead worker. The constructor checks its arguments, copies the page pointers and starts the
 * worker last; Draw then maps the requested page to its place in that list and takes the finished
 * result. Without the multithreaded option pages_ and worker_ stay empty, and the null worker_
 * sends Draw down the direct path.
 */
#include "vexel/writer/drawer/AsyncPageDrawer.h"

#include <string>

#include "vexel/core/ErrorCodes.h"
#include "vexel/drawing/base/Draw.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel {
namespace {

constexpr const char* kConstructor = "Zorvane::Vexel::AsyncPageDrawer::AsyncPageDrawer";
constexpr const char* kDraw = "Zorvane::Vexel::AsyncPageDrawer::Draw";
constexpr const char* kWorker = "Zorvane::Vexel::AsyncPageDrawer::operator ()";

Quelm::WString NumberOf(const Page& page)
{
    const std::string text = std::to_string(page.GetNumber());
    return Quelm::WString(text.begin(), text.end());
}

} // namespace

AsyncPageDrawer::AsyncPageDrawer(const Options& options, const ConversionSwitches& switches,
                                 std::shared_ptr<FontTrackers> fonts, const std::vector<PageToConvert>& pages)
    : options_(options), switches_(switches), fonts_(std::move(fonts))
{
    if (pages.empty())
        Raise(wrongParam, kConstructor, 61);
    if (!fonts_)
        Raise(wrongParam, kConstructor, 65);
    if (!options_.GetMultithreadedConversion())
        return;
    pages_.reserve(pages.size());
    for (const PageToConvert& record : pages) {
        if (!record.page)
            Raise(wrongParam, kConstructor, 74);
        pages_.push_back(record.page);
    }
    // The worker may call DrawPage at once, so pages_ has to be complete here and stay unchanged
    // afterwards.
    worker_ = std::make_unique<LookAhead<Drawn>>(
        pages_.size(), [this](std::size_t i) { return DrawPage(*pages_[i]); }, kWorker);
}

AsyncPageDrawer::~AsyncPageDrawer()
{
    // The worker reads the members below: it ends first.
    worker_.reset();
}

AsyncPageDrawer::Drawn AsyncPageDrawer::DrawPage(Page& page) const
{
    Drawn drawn;
    drawn.drawer = page.CreateDraw();
    if (!drawn.drawer)
        Raise(inconsistency, kWorker, 97, NumberOf(page));
    drawn.tokenizer = drawn.drawer->TokenizePage(options_, fonts_, &switches_, nullptr);
    if (!drawn.tokenizer)
        Raise(inconsistency, kWorker, 101, NumberOf(page));
    return drawn;
}

void AsyncPageDrawer::Draw(std::shared_ptr<Page> page, std::shared_ptr<Tokenizer>& tokenizer,
                           std::shared_ptr<Vexel::Draw>& drawer)
{
    if (!page)
        Raise(wrongParam, kDraw, 110);
    if (!worker_) {
        Drawn drawn = DrawPage(*page);
        tokenizer = std::move(drawn.tokenizer);
        drawer = std::move(drawn.drawer);
        return;
    }
    std::size_t index = 0;
    while (index < pages_.size() && pages_[index].get() != page.get())
        ++index;
    if (index == pages_.size())
        Raise(inconsistency, kDraw, 122, NumberOf(*page));
    Drawn drawn = worker_->Take(index, kDraw, 126, NumberOf(*page));
    tokenizer = std::move(drawn.tokenizer);
    drawer = std::move(drawn.drawer);
}

} // namespace Zorvane::Vexel
