// The glyph-stream fuzz entry on seeded streams that reach the bounds: not
// finite coordinates, sizes from 1e-6 to 1e9, 10^5 glyphs on one line,
// 10^4 tokens at one point, and the steps that delete tokens. Each stream
// runs in a child process under a CPU bound; the entry aborts when the
// chain is left broken, and the sanitizer build reports any fault.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "folian/testing/FuzzReplay.h"
#include "vexel/tokens/testing/TokensFuzzEntries.h"

namespace Zorvane::Vexel::Testing {
namespace {

// Indexes into the entry's tables (TokensFuzzEntries.cpp).
enum Code : std::uint8_t { kA = 0, kE = 2, kOne = 7, kSpace = 11, kDot = 13, kUnderscore = 15, kHyphen = 17,
                           kAcute = 26, kGrave = 27 };

class Stream {
public:
    Stream(std::uint8_t switches, std::uint8_t options) : bytes_{switches, options} {}

    // x and y in quarter points (int16), w in tenths, h in eighths.
    Stream& Glyph(std::uint8_t code, int x, int y, std::uint8_t w, std::uint8_t h, std::uint8_t rotation = 0,
                  std::uint8_t specials = 0, std::uint8_t order = 1, std::uint8_t font = 0)
    {
        Push({0, code, Lo(x), Hi(x), specials, Lo(y), Hi(y), w, h, rotation, order, font});
        return *this;
    }
    Stream& Token(std::uint8_t kind, int x, int y, std::uint8_t w, std::uint8_t h, std::uint8_t order)
    {
        Push({10, kind, Lo(x), Hi(x), 0, Lo(y), Hi(y), w, h, 0xff, order, 0});
        return *this;
    }
    Stream& VerticalLine(int x, int y, std::uint8_t length)
    {
        Push({11, 0, Lo(x), Hi(x), 0, Lo(y), Hi(y), length, 0, 0, 0, 0});
        return *this;
    }
    Stream& EndPage()
    {
        Push({13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        return *this;
    }
    // The current token recorded as drawn over the token `back` steps
    // further along its anchor links.
    Stream& OverlapTarget(std::uint8_t back)
    {
        Push({15, 1, back, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        return *this;
    }
    Stream& DeletePage()
    {
        Push({14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        return *this;
    }
    Stream& Raw(const std::vector<std::uint8_t>& record)
    {
        Push(record);
        return *this;
    }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    static std::uint8_t Lo(int v) { return static_cast<std::uint8_t>(v & 0xff); }
    static std::uint8_t Hi(int v) { return static_cast<std::uint8_t>((v >> 8) & 0xff); }
    void Push(const std::vector<std::uint8_t>& r)
    {
        std::vector<std::uint8_t> full = r;
        full.resize(12, 0);
        bytes_.insert(bytes_.end(), full.begin(), full.end());
    }
    std::vector<std::uint8_t> bytes_;
};

// Runs the entry on the bytes in a forked child whose CPU time the kernel
// bounds (SIGXCPU past it); any other end than a clean exit is a finding.
void ExpectCleanRun(const std::string& name, const std::vector<std::uint8_t>& bytes, int cpuSeconds)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << name;
    if (child == 0) {
        const rlimit limit{static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds + 1)};
        ::setrlimit(RLIMIT_CPU, &limit);
        FuzzGlyphStream(bytes.data(), bytes.size());
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child) << name;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << name << ": " << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status)) : "exit " + std::to_string(WEXITSTATUS(status)));
}

std::vector<Stream> SwitchVariants(const std::function<void(Stream&)>& fill)
{
    std::vector<Stream> out;
    for (std::uint8_t switches : {0x00, 0x01, 0x02, 0x04, 0x10, 0x40})
        for (std::uint8_t options : {0x00, 0x01, 0x02, 0x0c}) {
            out.emplace_back(switches, options);
            fill(out.back());
        }
    return out;
}

TEST(GlyphStreamFuzz, NotFiniteAndExtremeValues)
{
    const auto streams = SwitchVariants([](Stream& s) {
        for (int i = 0; i < 400; ++i) {
            // Each field of the glyph in turn from the table of special
            // values, around ordinary words.
            s.Glyph(kA + i % 5, 40 * i, 400, 50, 80);
            s.Glyph(kA, 40 * i + 20, 400 + (i % 3), static_cast<std::uint8_t>(i * 16), 80, 0,
                    static_cast<std::uint8_t>(1 << (i % 4)));
            s.Glyph(kDot, 40 * i + 30, 400, 30, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i % 14), 8);
        }
        s.EndPage();
    });
    for (std::size_t i = 0; i < streams.size(); ++i)
        ExpectCleanRun("variant " + std::to_string(i), streams[i].Bytes(), 20);
}

TEST(GlyphStreamFuzz, HundredThousandGlyphsOnOneLine)
{
    for (std::uint8_t switches : {0x00, 0x01}) {
        Stream s(switches, 0);
        for (int i = 0; i < 100000; ++i) {
            // Words of five letters, a space glyph between; x runs on in
            // quarter points and wraps at the int16 range onto a fresh
            // stretch of the same baseline.
            const int x = (i * 20) % 60000 - 30000;
            s.Glyph(i % 6 == 5 ? std::uint8_t{kSpace} : static_cast<std::uint8_t>(kA + i % 5), x, 4000, 50, 80);
        }
        s.EndPage();
        ExpectCleanRun("one line, switches " + std::to_string(switches), s.Bytes(), 60);
    }
}

TEST(GlyphStreamFuzz, TenThousandTokensAtOnePoint)
{
    for (std::uint8_t switches : {0x00, 0x01}) {
        Stream s(switches, 0);
        for (int i = 0; i < 10000; ++i) {
            // A finished token between glyphs makes each glyph a token of
            // its own, all at one place.
            s.Glyph(static_cast<std::uint8_t>(i % 40), 400, 400, 50, 80, static_cast<std::uint8_t>(i % 3), 0,
                    static_cast<std::uint8_t>(i % 60));
            s.Token(static_cast<std::uint8_t>(i % 3), 400, 400, 10, 10, static_cast<std::uint8_t>(i % 60));
        }
        s.EndPage();
        ExpectCleanRun("one point, switches " + std::to_string(switches), s.Bytes(), 60);
    }
}

// Streams that take the deletion paths: overprinted words (resolution and
// its split-merge), underscore and hyphen runs over text, a period drawn
// into a word, pending tokens, rejoins after a gap, neighbour merges of
// set-aside text, trailing underscores, number splits, the end-of-page
// merge and the page's deletion, in every switch setting.
TEST(GlyphStreamFuzz, EveryDeletionPath)
{
    const auto streams = SwitchVariants([](Stream& s) {
        for (int line = 0; line < 40; ++line) {
            const int y = 400 + line * 100;
            for (int i = 0; i < 8; ++i)
                s.Glyph(kA + i % 5, 100 + 50 * i, y, 50, 80);
            // The same word again, shifted and larger: set aside, resolved.
            for (int i = 0; i < 8; ++i)
                s.Glyph(kA + i % 5, 102 + 50 * i, y, 50, static_cast<std::uint8_t>(80 + (line % 4) * 12));
            // Underscores and hyphens drawn under the word.
            for (int i = 0; i < 8; ++i)
                s.Glyph(line % 2 ? kUnderscore : kHyphen, 100 + 50 * i, y + 8, 50, 80);
            // The larger word recorded as drawn over the first.
            s.OverlapTarget(static_cast<std::uint8_t>(line % 3));
            // A period into the middle of the word, an accent over its end.
            s.Glyph(kDot, 250, y, 20, 80);
            s.Glyph(line % 2 ? kAcute : kGrave, 455, y, 30, 80);
            // A far word on the line, then one after a vertical line.
            s.Glyph(kOne, 1200, y, 50, 80).Glyph(kOne, 1250, y, 50, 80).Glyph(kSpace, 1300, y, 50, 80);
            s.Glyph(kOne, 1350, y, 50, 80).Glyph(kOne, 1400, y, 50, 80);
            if (line % 5 == 0)
                s.VerticalLine(1500, y - 40, 60);
            for (int i = 0; i < 6; ++i)
                s.Glyph(kE, 1520 + 45 * i, y, 50, 80);
            s.OverlapTarget(static_cast<std::uint8_t>(line % 4));
            // Trailing underscores after text.
            for (int i = 0; i < 5; ++i)
                s.Glyph(i < 2 ? kA : kUnderscore, 2000 + 50 * i, y, 50, 80);
            if (line % 7 == 3)
                s.EndPage();
            if (line % 13 == 12)
                s.DeletePage();
        }
        s.EndPage();
    });
    for (std::size_t i = 0; i < streams.size(); ++i)
        ExpectCleanRun("variant " + std::to_string(i), streams[i].Bytes(), 20);
}

// Random streams of a fixed seed: every record byte drawn, so that any
// op, code, special value and rotation meets any other.
TEST(GlyphStreamFuzz, SeededRandomStreams)
{
    std::mt19937 random(38);
    for (int n = 0; n < 60; ++n) {
        std::vector<std::uint8_t> bytes(2 + 12 * (200 + n * 40));
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
        // Mostly glyphs near each other, so that they meet.
        for (std::size_t at = 2; at + 12 <= bytes.size(); at += 12) {
            if (random() % 4)
                bytes[at] %= 10;
            bytes[at + 3] &= 0x07;
            bytes[at + 6] = static_cast<std::uint8_t>(bytes[at + 6] & 0x01);
        }
        ExpectCleanRun("seed stream " + std::to_string(n), bytes, 20);
    }
}

TEST(GlyphStreamFuzz, StoredInputsEndCleanlyAndInTime)
{
    using namespace Folian::Testing;
    for (const FuzzEntry* entry = TokensFuzzEntriesBegin(); entry != TokensFuzzEntriesEnd(); ++entry)
        EXPECT_TRUE(std::string(entry->Name) == "token_texts" || IsFuzzEntryOfAnUpperLayer(entry->Name)) << entry->Name;
    EXPECT_GT(ReplayStoredInputs(TokensFuzzEntriesBegin(), TokensFuzzEntriesEnd()), 0);
}

} // namespace
} // namespace Zorvane::Vexel::Testing
