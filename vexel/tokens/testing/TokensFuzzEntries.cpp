#include "vexel/tokens/testing/TokensFuzzEntries.h"

#include "quelm/Errors.h"
#include "vexel/tokens/token/TextToken.h"

namespace Zorvane::Vexel::Testing {

namespace {

// Far beyond a token (the tokenizer keeps them below 1000 characters).
constexpr std::size_t kMaxUnits = 1 << 16;

std::unique_ptr<TextToken> MakeToken(const Quelm::WString& text, std::int32_t row)
{
    auto t = std::make_unique<TextToken>(0, 10, 100, 0, false);
    float x = 0;
    for (Quelm::WChar c : text) {
        t->AddCharBack(c, 2, x, {}, false);
        x += 1;
    }
    t->rowNumber = row;
    return t;
}

} // namespace

void FuzzTokenTexts(const std::uint8_t* data, std::size_t size)
{
    Quelm::WString text;
    for (std::size_t i = 0; i + 1 < size && text.size() < kMaxUnits; i += 2)
        text.push_back(static_cast<Quelm::WChar>(data[i] | (data[i + 1] << 8)));
    (void)IsURL(text);
    auto token = MakeToken(text, 1);
    auto next = MakeToken(text.substr(0, text.size() / 2), 2);
    token->next = next.get();
    token->DetectHyperlink();
    token->DetectHyperlink();
    for (const LinkRun& run : token->linkRuns)
        (void)IsURL(run.target);
}

} // namespace Zorvane::Vexel::Testing
