/*
 * Reads a DXF into a Drawing and hands each entity to the sink as it goes. GroupStream cuts the
 * text into pairs of code and value; Reader holds one pair ahead and picks the reading by section.
 * Polylines and texts are first tried in the writers' exact layout, straight from the buffer, and
 * on a mismatch the same entity is read group by group from its start. Values are views into the
 * buffer and must be copied or used before the next group is read. Errors leave as exceptions
 * through Fail.
 */
#include "vexel/writer/dwg/reader/DxfReader.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "quelm/Limits.h"
#include "vexel/core/teigha/Teigha.h"
#include "vexel/writer/dxf/ColorIndex.h"

namespace Zorvane::Vexel::Dwg {
namespace {

Quelm::WString Widen(const std::string& text) { return Quelm::WString(text.begin(), text.end()); }

// Blanks go from both ends, a carriage return from the back alone. Tabs stay, so a number with a
// tab beside it is refused by the parsers below.
[[gnu::always_inline]] inline std::string_view Trim(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Lines are short: eight bytes at a time beat a call per line.
[[gnu::always_inline]] inline const char* FindLineFeed(const char* p, const char* end)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kFeeds = kOnes * '\n', kHighs = kOnes * 0x80;
    for (; end - p >= 8; p += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, sizeof word);
        // The exclusive or turns each line feed into a zero byte. With the first feed in the
        // fourth byte the lowest mark is bit 31, and 31 >> 3 gives offset 3. This needs a
        // little-endian load, where the lowest byte is the first in memory.
        const std::uint64_t x = word ^ kFeeds;
        // The lowest byte of x that is zero has its high bit set here
        // (higher ones may be marked falsely; only the lowest counts).
        const std::uint64_t zero = (x - kOnes) & ~x & kHighs;
        if (zero != 0)
            return p + (__builtin_ctzll(zero) >> 3);
    }
    // Fewer than eight bytes are left here, so they go one by one and no load passes end.
    for (; p < end; ++p)
        if (*p == '\n')
            return p;
    return nullptr;
}

// The groups of the text, one code line and one value line each; a value
// stays valid until the next group is read. From a file the text passes
// through a buffer of kChunk bytes, so a page is never held whole. A line
// feed always follows the text in the buffer, so that the usual group is
// read without a check of the end at each byte.
class GroupStream {
public:
    // Also the bound on an unfinished line: Refill refuses to carry over a rest this long.
    static constexpr std::size_t kChunk = std::size_t(1) << 20;
    // Room after the text: the line feed and what an eight-byte load past
    // it reaches.
    static constexpr std::size_t kSlack = 16;

    // Copies the text, as the closing line feed must be written after it. fd_ stays -1, so Refill
    // answers false at once and the whole text is one buffer.
    explicit GroupStream(std::string_view text) : buffer_(std::make_unique<char[]>(text.size() + kSlack))
    {
        if (!text.empty())
            std::memcpy(buffer_.get(), text.data(), text.size());
        buffer_[text.size()] = '\n';
        view_ = std::string_view(buffer_.get(), text.size());
    }
    // The buffer has room for a rest shorter than one chunk and a full chunk behind it. The view
    // starts empty, so the first group goes through General, which fills it. The descriptor stays
    // the caller's to close.
    GroupStream(int fd, std::uint64_t limit)
        : buffer_(std::make_unique<char[]>(2 * kChunk + kSlack)), fd_(fd), limit_(limit)
    {
        buffer_[0] = '\n';
        view_ = std::string_view(buffer_.get(), 0);
    }

    // Quick changes neither the position nor the outputs when it answers false, so General starts
    // on the same code line.
    [[gnu::always_inline]] bool Next(int& code, std::string_view& value)
    {
        return Quick(code, value) || General(code, value);
    }
    std::size_t LineNumber() const { return line_; }

    // The unread buffered text and its end (a line feed lies at the end);
    // Skip moves past what a caller read from it, lines counted.
    const char* Cursor() const { return view_.data() + position_; }
    const char* End() const { return view_.data() + view_.size(); }
    void Skip(const char* to, std::size_t lines)
    {
        position_ = static_cast<std::size_t>(to - view_.data());
        line_ += lines;
    }

private:
    // Answers false only when the text ends before a code line. An end between a code and its
    // value is an error.
    bool General(int& code, std::string_view& value)
    {
        std::string_view codeLine;
        if (!Line(codeLine))
            return false;
        if (!SmallCode(codeLine, code)) {
            codeLine = Trim(codeLine);
            // Reached by code lines SmallCode declines, such as one with more than four digits or
            // blanks after the number: "00010" still gives 10. The number must fill the trimmed
            // line.
            const auto result = std::from_chars(codeLine.data(), codeLine.data() + codeLine.size(), code);
            if (codeLine.empty() || result.ec != std::errc() || result.ptr != codeLine.data() + codeLine.size() ||
                code < 0 || code > 1071)
                Fail(kCannotRead, "bad group code at line " + std::to_string(line_));
        }
        // Reading the value line may refill and move the buffer, which voids codeLine; by now it
        // has been turned into a number.
        if (!Line(value))
            Fail(kCannotRead, "truncated group at line " + std::to_string(line_));
        if (!value.empty() && value.back() == '\r')
            value.remove_suffix(1);
        return true;
    }

    // The usual group, whole in the buffer, its code line as the writers
    // give it (blanks, one to four digits, a carriage return or not). Any
    // other is left to the general reading, which gives the same result.
    [[gnu::always_inline]] bool Quick(int& code, std::string_view& value)
    {
        const char* const end = view_.data() + view_.size();
        const char* p = view_.data() + position_;
        // These loops test no end: the line feed kept after the text is neither a blank nor a
        // digit and stops them.
        while (*p == ' ')
            ++p;
        const char* const digits = p;
        unsigned number = 0;
        // As unsigned, characters below '0' wrap to large values, so one comparison rejects both
        // sides. A very long run of digits may wrap number too, but the count of more than four
        // refuses it below.
        for (unsigned d; (d = static_cast<unsigned>(*p - '0')) <= 9; ++p)
            number = number * 10 + d;
        const auto count = p - digits;
        if (*p == '\r')
            ++p;
        // A feed at end is the added one, not part of the text, so the code line may go on in the
        // next chunk.
        if (*p != '\n' || p >= end || count == 0 || count > 4 || number > 1071)
            return false;
        const char* const start = p + 1;
        // Searching to end + 1 takes in the added feed, so the result is never null. A hit at end
        // itself means the value line is not whole in the buffer, and General must refill.
        const char* feed = FindLineFeed(start, end + 1);
        if (feed >= end)
            return false;
        code = static_cast<int>(number);
        const char* last = feed;
        if (last > start && last[-1] == '\r')
            --last;
        value = std::string_view(start, static_cast<std::size_t>(last - start));
        // For "  0\nLINE\n" the value is "LINE", the position moves by nine bytes and the line
        // count by two.
        position_ = static_cast<std::size_t>(feed + 1 - view_.data());
        line_ += 2;
        return true;
    }

    // The code line as the writers give it: blanks, one to four digits, an
    // optional carriage return. Anything else takes the general reading.
    static bool SmallCode(std::string_view line, int& code)
    {
        const char* p = line.data();
        const char* end = p + line.size();
        while (p < end && *p == ' ')
            ++p;
        if (end > p && end[-1] == '\r')
            --end;
        const std::size_t digits = static_cast<std::size_t>(end - p);
        if (digits == 0 || digits > 4)
            return false;
        int value = 0;
        for (; p < end; ++p) {
            const unsigned d = static_cast<unsigned>(*p - '0');
            if (d > 9)
                return false;
            value = value * 10 + static_cast<int>(d);
        }
        // Sent back as not small, so that General parses it again and refuses it with the line
        // number.
        if (value > 1071)
            return false;
        code = value;
        return true;
    }

    // Gives the next line without its feed, refilling until one is found. The added feed lies
    // outside the view and does not count, so a last line without its own feed is refused as
    // truncated.
    bool Line(std::string_view& out)
    {
        for (;;) {
            // Taken anew in each round, because Refill moves the unread rest to the front and
            // resets position_.
            const char* begin = view_.data() + position_;
            const char* end = view_.data() + view_.size();
            if (const char* feed = FindLineFeed(begin, end)) {
                out = std::string_view(begin, static_cast<std::size_t>(feed - begin));
                position_ += out.size() + 1;
                ++line_;
                return true;
            }
            if (!Refill()) {
                if (position_ < view_.size())
                    Fail(kCannotRead, "truncated line at line " + std::to_string(line_ + 1));
                return false;
            }
        }
    }

    // Keeps the unread rest and appends the next chunk; false at the end.
    bool Refill()
    {
        if (fd_ < 0 || ended_)
            return false;
        // The unread rest is the start of a line whose feed has not come yet. Keeping it under one
        // chunk is what lets the read below ask for a full chunk without passing the buffer.
        const std::size_t rest = view_.size() - position_;
        if (rest >= kChunk)
            Fail(kLimitPassed, "a line longer than " + std::to_string(kChunk) + " bytes");
        // Source and target may overlap, hence memmove. Views handed out earlier point at
        // overwritten bytes from here on.
        if (rest > 0)
            std::memmove(buffer_.get(), view_.data() + position_, rest);
        position_ = 0;
        ssize_t n;
        // A read broken off by a signal before it got data is repeated, not taken for an error.
        do
            n = ::read(fd_, buffer_.get() + rest, kChunk);
        while (n < 0 && errno == EINTR);
        if (n < 0)
            Fail(kCannotRead, "cannot read the DXF");
        view_ = std::string_view(buffer_.get(), rest + static_cast<std::size_t>(n));
        // Quick and the line readers rely on this feed, so it is written again at each new end,
        // also when nothing more was read.
        buffer_[view_.size()] = '\n';
        read_ += static_cast<std::uint64_t>(n);
        // Counts what was really read: the file can grow after its size was checked at opening.
        if (read_ > limit_)
            Fail(kLimitPassed, "the DXF is larger than " + std::to_string(limit_) + " bytes");
        ended_ = n == 0;
        return n > 0;
    }

    std::unique_ptr<char[]> buffer_;
    // The filled part of buffer_, which position_ indexes; bytes before position_ have been read.
    std::string_view view_;
    int fd_ = -1;
    std::uint64_t limit_ = 0, read_ = 0;
    bool ended_ = false;
    std::size_t position_ = 0;
    std::size_t line_ = 0;
};

// Indexed by the number of decimals. The limit of 15 digits in all keeps the index inside the
// table.
constexpr double kExactPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// A plain decimal of at most 15 digits ("-12.345"): the digits and the
// power of ten are exact doubles, so one division rounds as from_chars
// does. Anything else is left to from_chars.
bool ShortDecimal(std::string_view text, double& value)
{
    const char* p = text.data();
    const char* end = p + text.size();
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    const char* start = p;
    // For "-12.345" the mantissa becomes 12345 with two whole digits and three decimals, and 12345
    // / 1000 is negated at the end.
    std::uint64_t mantissa = 0;
    for (unsigned d; p < end && (d = static_cast<unsigned>(*p - '0')) <= 9; ++p)
        mantissa = mantissa * 10 + d;
    const auto whole = p - start;
    if (whole == 0)
        return false;
    std::ptrdiff_t decimals = 0;
    if (p < end) {
        if (*p != '.')
            return false;
        const char* fraction = ++p;
        for (unsigned d; p < end && (d = static_cast<unsigned>(*p - '0')) <= 9; ++p)
            mantissa = mantissa * 10 + d;
        decimals = p - fraction;
        // "1." and anything after the decimals, such as an exponent, go to from_chars.
        if (decimals == 0 || p != end)
            return false;
    }
    // Tested after the loops, so a mantissa that wrapped on a long run of digits is dropped
    // unused. Fifteen digits stay below 2^53, which a double holds exactly.
    if (whole + decimals > 15)
        return false;
    const double magnitude = static_cast<double>(mantissa) / kExactPowersOfTen[decimals];
    value = negative ? -magnitude : magnitude;
    return true;
}

// Gives a finite number or throws. "1e3" is taken by from_chars, while a leading plus, an empty
// value or characters after the number are refused.
double ParseReal(std::string_view text)
{
    text = Trim(text);
    double value = 0;
    if (ShortDecimal(text, value))
        return value;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan", which the last test turns away. The message quotes at
    // most 40 bytes of the text.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
        Fail(kCannotRead, "bad number \"" + std::string(text.substr(0, 40)) + "\"");
    return value;
}

// The whole trimmed text must be one decimal integer. A number too large for long long comes back
// as an error code and is refused, not cut.
long long ParseInt(std::string_view text)
{
    text = Trim(text);
    long long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
        Fail(kCannotRead, "bad integer \"" + std::string(text.substr(0, 40)) + "\"");
    return value;
}

// Takes 1 to 15 hexadecimal digits, so at most 60 bits, and throws on zero. Callers can therefore
// use 0 for a handle not yet seen.
std::uint64_t ParseHandle(std::string_view text)
{
    text = Trim(text);
    std::uint64_t value = 0;
    // Hex digits only, as the writers give them: from_chars reads these so.
    if (!text.empty() && text.size() <= 15) {
        bool plain = true;
        for (const char c : text) {
            const unsigned digit = static_cast<unsigned>(c - '0');
            // Setting bit 0x20 folds upper case onto lower: 'F' gives 5 and so the digit 15, and
            // "1F" becomes 1 << 4 | 15 = 31.
            const unsigned letter = static_cast<unsigned>((c | 0x20) - 'a');
            if (digit <= 9)
                value = value << 4 | digit;
            else if (letter <= 5)
                value = value << 4 | (letter + 10);
            else {
                plain = false;
                break;
            }
        }
        if (plain && value != 0)
            return value;
        value = 0;
    }
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || text.size() > 15 || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        value == 0)
        Fail(kCannotRead, "bad handle \"" + std::string(text.substr(0, 40)) + "\"");
    return value;
}

// Lines read where they lie in the buffer, each up to its line feed,
// which must come before end. Each answers false for anything but the
// plain form the writers give (no blanks or carriage returns, except the
// blanks before an integer), leaving the rest to the general reading.
template <std::size_t N>
[[gnu::always_inline]] inline bool Literal(const char*& p, const char* end, const char (&text)[N])
{
    // N counts the literal's closing zero, which is not compared.
    constexpr std::size_t n = N - 1;
    if (static_cast<std::size_t>(end - p) < n)
        return false;
    // Words against the literal's words, which the compiler folds.
    std::uint64_t differ = 0;
    // Differences are gathered and tested once, without a branch for each part. The 20 bytes of "
    // 100\nAcDbEntity\n  8\n" take two steps of eight and one of four. p moves only on a full
    // match, so a caller can try another literal at the same place.
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t a = 0, b = 0;
        std::memcpy(&a, p + i, 8);
        std::memcpy(&b, text + i, 8);
        differ |= a ^ b;
    }
    if (i + 4 <= n) {
        std::uint32_t a = 0, b = 0;
        std::memcpy(&a, p + i, 4);
        std::memcpy(&b, text + i, 4);
        differ |= a ^ b;
        i += 4;
    }
    for (; i < n; ++i)
        differ |= static_cast<unsigned char>(p[i] ^ text[i]);
    if (differ != 0)
        return false;
    p += n;
    return true;
}

[[gnu::always_inline]] inline bool LineEnds(const char*& p, const char* end)
{
    // The test against end keeps the added feed from counting: a line that runs to the end of the
    // buffered text is not known to be whole.
    if (p >= end || *p != '\n')
        return false;
    ++p;
    return true;
}

// 1 to 15 hexadecimal digits, not all zero (as ParseHandle).
[[gnu::always_inline]] inline bool HexLine(const char*& p, const char* end, std::uint64_t& value)
{
    // Works on a copy, so p and value are untouched when the line is refused. The loop needs no
    // end test, as the feed after the text stops it.
    const char* q = p;
    std::uint64_t v = 0;
    for (;; ++q) {
        const unsigned digit = static_cast<unsigned>(*q - '0');
        const unsigned letter = static_cast<unsigned>((*q | 0x20) - 'a');
        if (digit <= 9)
            v = v << 4 | digit;
        else if (letter <= 5)
            v = v << 4 | (letter + 10);
        else
            break;
    }
    // More than 15 digits may have shifted bits out of v, but the length test refuses them before
    // v is used.
    if (q == p || q - p > 15 || v == 0 || !LineEnds(q, end))
        return false;
    value = v;
    p = q;
    return true;
}

// Blanks, then 1 to digits decimal digits (as ParseInt).
[[gnu::always_inline]] inline bool IntLine(const char*& p, const char* end, long long& value, int digits)
{
    // A sign is no digit here, so a negative number is left to the general reading.
    const char* q = p;
    while (*q == ' ')
        ++q;
    const char* first = q;
    long long v = 0;
    for (unsigned d; (d = static_cast<unsigned>(*q - '0')) <= 9; ++q)
        v = v * 10 + d;
    if (q == first || q - first > digits || !LineEnds(q, end))
        return false;
    value = v;
    p = q;
    return true;
}

// A plain decimal of at most 15 digits, rounded as ShortDecimal.
[[gnu::always_inline]] inline bool RealLine(const char*& p, const char* end, double& value)
{
    const char* q = p;
    const bool negative = *q == '-';
    q += negative;
    const char* start = q;
    std::uint64_t mantissa = 0;
    for (unsigned d; (d = static_cast<unsigned>(*q - '0')) <= 9; ++q)
        mantissa = mantissa * 10 + d;
    const auto whole = q - start;
    std::ptrdiff_t decimals = 0;
    if (*q == '.') {
        // The writers' three decimals and line feed as one word (the
        // buffer has room past its end for the load).
        std::uint32_t word = 0;
        // The load puts the first decimal in the lowest byte and, after exactly three of them, the
        // line feed in the highest.
        std::memcpy(&word, q + 1, sizeof word);
        const std::uint32_t low = word & 0xFFFFFFu;
        // A byte is a digit if its high half is 3 both before and after adding 6: '9' is 0x39 and
        // gives 0x3F, while ':' is 0x3A and gives 0x40.
        if ((word >> 24) == '\n' && (low & 0xF0F0F0u) == 0x303030u && ((low + 0x060606u) & 0xF0F0F0u) == 0x303030u) {
            // For ".345" and its feed, d is 0x050403: the lowest byte 3 counts hundreds, then 4
            // tens and 5 ones, so 345 joins the mantissa.
            const std::uint32_t d = low - 0x303030u;
            mantissa = mantissa * 1000 + (d & 0xFF) * 100 + ((d >> 8) & 0xFF) * 10 + (d >> 16);
            decimals = 3;
            // Steps over the point and three digits onto the line feed, which LineEnds still
            // checks against end.
            q += 4;
        } else {
            const char* fraction = ++q;
            for (unsigned d; (d = static_cast<unsigned>(*q - '0')) <= 9; ++q)
                mantissa = mantissa * 10 + d;
            decimals = q - fraction;
            if (decimals == 0)
                return false;
        }
    }
    // ".5", with no whole digit, is declined here as in ShortDecimal.
    if (whole == 0 || whole + decimals > 15 || !LineEnds(q, end))
        return false;
    const double magnitude = static_cast<double>(mantissa) / kExactPowersOfTen[decimals];
    value = negative ? -magnitude : magnitude;
    p = q;
    return true;
}

// Has a code of its own, so that a caller can tell a drawing beyond the supported subset from one
// that is malformed or too large.
[[noreturn]] void Outside(const std::string& what) { Fail(kOutsideSubset, what); }

// Works with one group of look-ahead in code_ and value_. Each section's reading starts on the
// first group it should handle and stops on the first it does not take, where its caller checks
// for the closing mark. One Reader serves one Read, which moves the drawing out.
class Reader {
public:
    Reader(GroupStream& groups, EntitySink& sink) : groups_(groups), sink_(sink) {}

    // Sections are taken in the order they come, each at most once, and any name not listed is
    // refused. All six must have been seen at the end.
    Drawing Read()
    {
        Advance();
        std::set<std::string> seen;
        while (code_ == 0 && value_ == "SECTION") {
            Advance();
            if (code_ != 2)
                Fail(kCannotRead, "section without a name");
            const std::string name(value_);
            if (!seen.insert(name).second)
                Outside("section " + name + " twice");
            Advance();
            if (name == "HEADER")
                ReadHeader();
            else if (name == "CLASSES")
                ReadRecords(classes_, {"CLASS"});
            else if (name == "TABLES")
                ReadTables();
            else if (name == "BLOCKS")
                ReadRecords(drawing_.blocks, {"BLOCK", "ENDBLK"});
            else if (name == "ENTITIES")
                ReadEntities();
            else if (name == "OBJECTS")
                ReadRecords(drawing_.objects, {"DICTIONARY", "ACDBDICTIONARYWDFLT", "XRECORD", "LAYOUT", "MATERIAL",
                                               "MLEADERSTYLE", "MLINESTYLE", "ACDBPLACEHOLDER", "SCALE", "TABLESTYLE",
                                               "VISUALSTYLE", "DICTIONARYVAR"});
            else
                Outside("section " + name);
            // A section's loop also stops on a group out of place or at the end of the text; both
            // show here as a section not closed.
            if (!(code_ == 0 && value_ == "ENDSEC"))
                Fail(kCannotRead, "section " + name + " not closed");
            Advance();
        }
        // After the EOF group the stream must have nothing more, so trailing text is refused.
        if (!(code_ == 0 && value_ == "EOF") || (!end_ && groups_.Next(code_, value_)))
            Fail(kCannotRead, "no EOF where expected (line " + std::to_string(groups_.LineNumber()) + ")");
        for (const char* needed : {"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"})
            if (!seen.count(needed))
                Fail(kCannotRead, std::string("no section ") + needed);
        Check();
        return std::move(drawing_);
    }

private:
    // The first time the text ends, the current group becomes code -1, which stops the loops over
    // groups and lets their caller say what is missing. Going on past that throws, so no loop can
    // spin at the end.
    [[gnu::always_inline]] void Advance()
    {
        if (!groups_.Next(code_, value_)) [[unlikely]] {
            if (end_)
                Fail(kCannotRead, "truncated");
            end_ = true;
            code_ = -1;
            value_ = {};
        }
    }

    void ReadHeader()
    {
        while (code_ == 9) {
            std::pair<std::string, std::vector<Group>> variable{std::string(value_), {}};
            Advance();
            // A variable owns the groups up to the next code 9 or 0. The values are copied because
            // value_ does not outlast the next Advance.
            while (code_ != 9 && code_ != 0 && code_ >= 0) {
                variable.second.push_back({code_, std::string(value_)});
                Advance();
            }
            drawing_.header.push_back(std::move(variable));
        }
        const auto* version = drawing_.Variable("$ACADVER");
        if (!version || version->size() != 1)
            Fail(kCannotRead, "no $ACADVER");
        // AC1015 leaves colored false, and any other version is refused. Later steps can take the
        // flag as the choice between these two.
        if ((*version)[0].value == "AC1018")
            drawing_.colored = true;
        else if ((*version)[0].value != "AC1015")
            Outside("version " + (*version)[0].value);
        const auto* codepage = drawing_.Variable("$DWGCODEPAGE");
        if (!codepage || codepage->size() != 1 || (*codepage)[0].value != "ANSI_1252")
            Outside("code page");
        const auto* seed = drawing_.Variable("$HANDSEED");
        if (!seed || seed->size() != 1)
            Fail(kCannotRead, "no $HANDSEED");
        drawing_.handseed = ParseHandle((*seed)[0].value);
    }

    // Starts on the code 0 group, whose value is the type, and stops on the next code 0 group
    // without taking it, or at the end of the text.
    Record ReadRecord()
    {
        Record record{std::string(value_), {}};
        Advance();
        while (code_ != 0 && code_ >= 0) {
            // Bounds what a single record can hold, since records, unlike entities, are kept in
            // memory whole.
            if (record.groups.size() >= 100000)
                Fail(kLimitPassed, "record of more than 100000 groups");
            record.groups.push_back({code_, std::string(value_)});
            Advance();
        }
        return record;
    }

    // An unknown type throws instead of being passed over, so no record is lost without notice.
    void ReadRecords(std::vector<Record>& into, std::initializer_list<const char*> types)
    {
        while (code_ == 0 && value_ != "ENDSEC") {
            bool known = false;
            for (const char* type : types)
                known = known || value_ == type;
            if (!known)
                Outside("record " + std::string(value_));
            into.push_back(ReadRecord());
        }
    }

    void ReadTables()
    {
        while (code_ == 0 && value_ == "TABLE") {
            // The head's groups run up to the first entry or ENDTAB, as both are code 0 groups.
            Record head = ReadRecord();
            Drawing::Table table;
            table.name = head.Text(2);
            table.handle = head.Handle(5);
            static const std::set<std::string> kTables{"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW",
                                                       "UCS", "APPID", "DIMSTYLE", "BLOCK_RECORD"};
            // Handle gives 0 both for a missing group 5 and for one that does not parse, so this
            // test covers the two. A second table of the same name is refused as well.
            if (!kTables.count(table.name) || table.handle == 0 || drawing_.FindTable(table.name))
                Outside("table " + table.name);
            if (table.name == "DIMSTYLE")
                dimstyleHead_ = head;
            while (code_ == 0 && value_ != "ENDTAB") {
                if (value_ != table.name)
                    Outside("entry " + std::string(value_) + " in table " + table.name);
                TableEntry entry;
                entry.record = ReadRecord();
                // In a DXF, DIMSTYLE entries carry their handle in group 105 where the other
                // tables use group 5.
                const Group* handle = entry.record.Find(table.name == "DIMSTYLE" ? 105 : 5);
                if (!handle || !entry.record.Find(2))
                    Fail(kCannotRead, "table entry without handle or name");
                entry.handle = ParseHandle(handle->value);
                table.entries.push_back(std::move(entry));
            }
            if (!(code_ == 0 && value_ == "ENDTAB"))
                Fail(kCannotRead, "table not closed");
            Advance();
            drawing_.tables.push_back(std::move(table));
        }
    }

    // Gives the index of the name, adding it when new. Names go to the end, so indices already
    // given to entities keep their meaning: A, A, B, A gives 0, 0, 1, 0.
    std::uint32_t LayerIndex(std::string_view name)
    {
        // Runs of one layer are the rule.
        if (lastLayer_ < drawing_.layers.size() && drawing_.layers[lastLayer_] == name)
            return lastLayer_;
        for (std::size_t i = 0; i < drawing_.layers.size(); ++i)
            if (drawing_.layers[i] == name)
                return lastLayer_ = static_cast<std::uint32_t>(i);
        // An entity's name is checked only when it is new, before it enters the list; the names
        // found above have passed this already.
        if (name.empty() || name.size() > 255)
            Fail(kCannotRead, "bad layer name");
        drawing_.layers.emplace_back(name);
        return lastLayer_ = static_cast<std::uint32_t>(drawing_.layers.size() - 1);
    }

    void AddPoint(double x, double y)
    {
        // Keeps the number of coordinates, two for each point, within 32 bits.
        if (points_.size() >= std::numeric_limits<std::uint32_t>::max() - 2)
            Fail(kLimitPassed, "too many points");
        points_.push_back(x);
        points_.push_back(y);
    }

    // Each entity goes to the sink when whole; only its own points, paths
    // and text are held meanwhile.
    void ReadEntities()
    {
        while (code_ == 0 && value_ != "ENDSEC") {
            // A true answer means the entity has gone to the sink and the current group is the one
            // after it. A false one leaves the current group and the stream as they were, and what
            // was put into points_ is cleared below.
            if (value_ == "LWPOLYLINE" ? WrittenPolyline() : value_ == "MTEXT" && WrittenMText())
                continue;
            Entity e;
            if (value_ == "MTEXT")
                e.kind = EntityKind::MText;
            else if (value_ == "LWPOLYLINE")
                e.kind = EntityKind::LwPolyline;
            else if (value_ == "HATCH")
                e.kind = EntityKind::Hatch;
            else
                Outside("entity " + std::string(value_));
            const char* type = e.kind == EntityKind::MText ? "MTEXT" : e.kind == EntityKind::LwPolyline ? "LWPOLYLINE" : "HATCH";
            Advance();
            std::int64_t trueColor = -1;
            bool hasLayer = false;
            // -1 means that no vertex count has come yet, which differs from a declared count of
            // zero.
            long long declared = -1, edgesLeft = 0, pathsLeft = 0;
            points_.clear();
            paths_.clear();
            text_.clear();
            xPending_ = false;
            double pendingX = 0;
            int stage = 0;  // HATCH: 0 head, 1 in paths, 2 after paths
            // Ends at the next code 0 group or at the -1 that marks the end of the text; the
            // section check in Read reports the latter.
            while (code_ > 0) {
                const std::string_view v = value_;
                switch (code_) {
                case 5:
                    e.handle = ParseHandle(v);
                    break;
                case 8:
                    e.layer = LayerIndex(v);
                    hasLayer = true;
                    break;
                case 62: {
                    const long long color = ParseInt(v);
                    if (color < 0 || color > 256)
                        Outside("colour index");
                    e.color = static_cast<std::int16_t>(color);
                    break;
                }
                case 420: {
                    const long long color = ParseInt(v);
                    if (color < 0 || color > 0xFFFFFF)
                        Outside("true colour");
                    trueColor = color;
                    break;
                }
                case 100:
                    if (v != "AcDbEntity" && v != "AcDbMText" && v != "AcDbPolyline" && v != "AcDbHatch")
                        Outside("subclass " + std::string(v));
                    break;
                // Groups common to all kinds are handled above in any order. The rest depends on
                // the kind, and each handler throws on a code it does not know.
                default:
                    if (e.kind == EntityKind::MText)
                        MTextGroup(e, v);
                    else if (e.kind == EntityKind::LwPolyline)
                        PolylineGroup(e, v, declared, pendingX);
                    else
                        HatchGroup(v, stage, pathsLeft, edgesLeft, pendingX);
                }
                Advance();
            }
            // ParseHandle never gives 0, so 0 here means that group 5 was missing.
            if (e.handle == 0 || !hasLayer)
                Fail(kCannotRead, std::string(type) + " without handle or layer");
            if (e.kind != EntityKind::MText) {
                const std::size_t count = points_.size() / 2;
                // The count may come after the vertices, so it can be compared in full only here.
                // At least two vertices are needed.
                if (e.kind == EntityKind::LwPolyline && (declared < 0 || static_cast<std::size_t>(declared) != count ||
                                                         count < 2 || declared > 32767 * 1000))
                    Fail(kCannotRead, "polyline vertices do not match their count");
                if (e.kind == EntityKind::Hatch && (stage != 2 || edgesLeft != 0 || pathsLeft != 0))
                    Fail(kCannotRead, "hatch boundary incomplete");
            }
            // A fill by block with a true colour keeps its colour.
            if (e.kind == EntityKind::Hatch && e.color == 0 && trueColor >= 0)
                e.color = static_cast<std::int16_t>(GetNearestACI(static_cast<std::uint32_t>(trueColor)));
            // The spans point at members that the next entity overwrites, so the sink has to copy
            // what it wants to keep.
            sink_.Add(drawing_, e, points_, paths_, text_);
        }
    }

    // A polyline exactly as the DXF writer lays it out, read straight from
    // the buffer: most of a page's entities are these. Anything else, or
    // an entity reaching past the buffered text, gives up before any
    // effect and the group-by-group reading takes it, with the same
    // result.
    // The head both entities share: handle, subclass, layer (its name
    // left at layer).
    static bool WrittenHead(const char*& p, const char* end, Entity& e, std::string_view& layer)
    {
        // Handle, subclass and layer must come in just this order; the general reading takes them
        // in any.
        if (!Literal(p, end, "  5\n") || !HexLine(p, end, e.handle) || !Literal(p, end, " 100\nAcDbEntity\n  8\n"))
            return false;
        const char* const feed = FindLineFeed(p, end);
        // The bounds match LayerIndex, so a name passed on from here cannot make it throw later. A
        // name that ends in a carriage return is left to the reading that strips it.
        if (!feed || feed == p || feed - p > 255 || feed[-1] == '\r')
            return false;
        layer = std::string_view(p, static_cast<std::size_t>(feed - p));
        p = feed + 1;
        return true;
    }

    // The colour pair of the coloured modes, when there.
    static bool WrittenColor(const char*& p, const char* end, Entity& e, std::size_t& groups)
    {
        // No colour is a valid layout too, and p then still stands on the next code line. An index
        // without a true colour after it gives up the direct reading.
        if (!Literal(p, end, " 62\n"))
            return true;
        long long color = 0, trueColor = 0;
        // The true colour is checked as in the general reading but not kept.
        if (!IntLine(p, end, color, 3) || color > 256 || !Literal(p, end, " 420\n") ||
            !IntLine(p, end, trueColor, 8) || trueColor > 0xFFFFFF)
            return false;
        e.color = static_cast<std::int16_t>(color);
        groups += 2;
        return true;
    }

    // After the entity: the next one's code line (or the frame's, which
    // ends the section), the groups read handed on as the general reading
    // would.
    bool Hand(const char* p, const char* end, const Entity& e, std::string_view layer, std::size_t groups)
    {
        const char* q = p;
        // Must come before LayerIndex and Add, whose effects cannot be taken back. If another
        // group follows instead of code 0, the entity has more than the usual layout.
        if (!Literal(q, end, "  0\n") && !Literal(q, end, "  0\r\n"))
            return false;
        Entity whole = e;
        whole.layer = LayerIndex(layer);
        sink_.Add(drawing_, whole, points_, paths_, text_);
        // The next entity's head as its usual group, else the general
        // reading of it.
        if (const char* r = q; Literal(r, end, "LWPOLYLINE\n") || Literal(r, end, "MTEXT\n")) {
            groups_.Skip(r, 2 * groups + 2);
            code_ = 0;
            value_ = std::string_view(q, static_cast<std::size_t>(r - 1 - q));
            return true;
        }
        // Other names, among them HATCH and ENDSEC, and names cut off by the end of the buffer.
        // Only the entity itself is skipped, and Advance may then refill.
        groups_.Skip(p, 2 * groups);
        Advance();
        return true;
    }

    bool WrittenPolyline()
    {
        const char* p = groups_.Cursor();
        const char* const end = groups_.End();
        Entity e;
        e.kind = EntityKind::LwPolyline;
        long long declared = 0;
        std::string_view layer;
        if (!WrittenHead(p, end, e, layer))
            return false;
        if (!Literal(p, end, " 100\nAcDbPolyline\n 90\n") || !IntLine(p, end, declared, 9) || declared < 2 ||
            declared > 32767 * 1000 || !Literal(p, end, " 43\n") || !RealLine(p, end, e.width))
            return false;
        // Each vertex takes at least 12 bytes: a count past what is
        // buffered is left to the general reading, never allocated here.
        if (declared > (end - p) / 12)
            return false;
        // The six are 5, 100, 8, 100, 90 and 43, then two for each vertex. Four vertices give 14
        // groups, or 16 with the colour pair, which is 32 lines for the line count.
        std::size_t groups = 6 + 2 * static_cast<std::size_t>(declared);
        // Sized once and filled in place, without the checks AddPoint makes for each point; the
        // bounds on declared above stand in for them.
        points_.resize(2 * static_cast<std::size_t>(declared));
        for (double* point = points_.data(); point != points_.data() + points_.size(); point += 2)
            if (!Literal(p, end, " 10\n") || !RealLine(p, end, point[0]) || !Literal(p, end, " 20\n") ||
                !RealLine(p, end, point[1]))
                return false;
        if (!WrittenColor(p, end, e, groups))
            return false;
        paths_.clear();
        text_.clear();
        return Hand(p, end, e, layer, groups);
    }

    // A text as the DXF writer lays it out, likewise.
    bool WrittenMText()
    {
        const char* p = groups_.Cursor();
        const char* const end = groups_.End();
        Entity e;
        e.kind = EntityKind::MText;
        std::string_view layer;
        // Counts 5, 100, 8, 100, 10, 20, 30, 40, 71 and 1. The colour pair adds two and a rotation
        // one, which keeps the line numbers in later messages right.
        std::size_t groups = 10;
        long long attachment = 0;
        if (!WrittenHead(p, end, e, layer) || !WrittenColor(p, end, e, groups) ||
            !Literal(p, end, " 100\nAcDbMText\n 10\n") || !RealLine(p, end, e.x) || !Literal(p, end, " 20\n") ||
            !RealLine(p, end, e.y) || !Literal(p, end, " 30\n0.0\n 40\n") || !RealLine(p, end, e.height))
            return false;
        // Optional: when the literal is not there, p has not moved and group 71 is tried at the
        // same place.
        if (Literal(p, end, " 50\n")) {
            double angle = 0;
            if (!RealLine(p, end, angle))
                return false;
            // From degrees to radians: 90 gives about 1.5708.
            e.rotation = angle * 3.14159265358979323846 / 180.0;
            ++groups;
        }
        if (!Literal(p, end, " 71\n") || !IntLine(p, end, attachment, 1) || attachment < 1 ||
            !Literal(p, end, "  1\n"))
            return false;
        e.attachment = static_cast<std::int16_t>(attachment);
        const char* const feed = FindLineFeed(p, end);
        // A longer text goes to MTextGroup, which refuses it with a message. An empty text is
        // allowed, so feed > p has to be tested before looking at the byte before the feed.
        if (!feed || feed - p > 65000 || (feed > p && feed[-1] == '\r'))
            return false;
        points_.clear();
        paths_.clear();
        text_.assign(p, static_cast<std::size_t>(feed - p));
        // A text with further groups after this one makes Hand answer false, and the general
        // reading then puts it together.
        return Hand(feed + 1, end, e, layer, groups);
    }

    void MTextGroup(Entity& e, std::string_view v)
    {
        switch (code_) {
        case 10: e.x = ParseReal(v); break;
        case 20: e.y = ParseReal(v); break;
        case 30:
            // Entity has no place for a z value, so one other than zero is refused and not
            // dropped.
            if (ParseReal(v) != 0.0)
                Outside("MTEXT elevation");
            break;
        case 40: e.height = ParseReal(v); break;
        case 41: e.width = ParseReal(v); break;
        case 50: e.rotation = ParseReal(v) * 3.14159265358979323846 / 180.0; break;
        case 71: {
            const long long a = ParseInt(v);
            if (a < 1 || a > 9)
                Outside("MTEXT attachment");
            e.attachment = static_cast<std::int16_t>(a);
            break;
        }
        // A long text comes as pieces in group 3 and a last one in group 1. They are joined in the
        // order read, and the limit holds for the sum.
        case 3:
        case 1:
            if (text_.size() + v.size() > 65000)
                Fail(kLimitPassed, "MTEXT text longer than 65000 bytes");
            text_ += v;
            break;
        default:
            Outside("MTEXT group " + std::to_string(code_));
        }
    }

    void PolylineGroup(Entity& e, std::string_view v, long long& declared, double& pendingX)
    {
        switch (code_) {
        case 90:
            declared = ParseInt(v);
            if (declared < 0)
                Fail(kCannotRead, "negative vertex count");
            break;
        case 70:
            if (ParseInt(v) != 0)
                Outside("polyline flags");
            break;
        case 43: e.width = ParseReal(v); break;
        case 10:
            // Stops a run of surplus vertices at once when the count came first. Without a count
            // yet, the comparison at the end of the entity catches it.
            if (declared >= 0 && points_.size() / 2 >= static_cast<unsigned long long>(declared))
                Fail(kCannotRead, "more vertices than declared");
            pendingX = ParseReal(v);
            xPending_ = true;
            break;
        case 20:
            if (!xPending_)
                Fail(kCannotRead, "y without x");
            AddPoint(pendingX, ParseReal(v));
            xPending_ = false;
            break;
        default:
            // Vertex bulges, group 42, also end here, so polylines with arcs are refused.
            Outside("LWPOLYLINE group " + std::to_string(code_));
        }
    }

    // The solid fill of the writers: one or more paths of line edges.
    void HatchGroup(std::string_view v, int& stage, long long& pathsLeft, long long& edgesLeft, double& pendingX)
    {
        // Compares text, not numbers: where "0.0" is expected, "0" is refused.
        auto expect = [&](const char* text) {
            if (Trim(v) != text)
                Outside("HATCH group " + std::to_string(code_) + " \"" + std::string(v.substr(0, 20)) + "\"");
        };
        if (stage == 0) {
            switch (code_) {
            case 6: expect("CONTINUOUS"); return;
            case 10: case 20: case 30: case 210: case 220: expect("0.0"); return;
            case 230: expect("1.0"); return;
            case 2: expect("SOLID"); return;
            case 70: expect("1"); return;
            case 71: expect("0"); return;
            case 91:
                pathsLeft = ParseInt(v);
                if (pathsLeft < 1 || pathsLeft > 1000000)
                    Outside("hatch paths");
                stage = 1;
                return;
            default:
                Outside("HATCH group " + std::to_string(code_));
            }
        }
        if (stage == 1) {
            switch (code_) {
            case 92:
                // A new path may start only when the edges of the one before are complete and the
                // count from group 91 is not used up.
                if (edgesLeft != 0 || pathsLeft <= 0)
                    Fail(kCannotRead, "hatch path out of place");
                expect("1");
                --pathsLeft;
                return;
            case 93:
                edgesLeft = ParseInt(v);
                if (edgesLeft < 1 || edgesLeft > 10000000)
                    Outside("hatch edges");
                paths_.push_back(static_cast<std::uint32_t>(edgesLeft));
                return;
            case 72:
                if (edgesLeft <= 0)
                    Fail(kCannotRead, "edge out of place");
                expect("1");
                edgeStep_ = 0;
                return;
            case 10: case 20: case 11: case 21: {
                // An edge gives start x, start y, end x and end y in this order. Each x waits in
                // pendingX until its y makes a point, and the fourth value completes the edge.
                const int order[4] = {10, 20, 11, 21};
                if (order[edgeStep_ % 4] != code_)
                    Fail(kCannotRead, "edge points out of order");
                const double value = ParseReal(v);
                if (code_ == 10 || code_ == 11)
                    pendingX = value;
                else
                    AddPoint(pendingX, value);
                if (++edgeStep_ == 4)
                    --edgesLeft;
                return;
            }
            case 97:
                if (edgesLeft != 0)
                    Fail(kCannotRead, "hatch path incomplete");
                expect("0");
                // With paths still to come the stage stays, and the next group 92 starts another.
                if (pathsLeft == 0)
                    stage = 2;
                return;
            default:
                Outside("HATCH group " + std::to_string(code_));
            }
        }
        // Once the paths are closed only these three groups may follow; coordinates are refused
        // from here on.
        switch (code_) {
        case 75: expect("0"); return;
        case 76: expect("1"); return;
        case 98: expect("0"); return;
        default:
            Outside("HATCH group " + std::to_string(code_));
        }
    }

    // ReadTables has already refused unknown and repeated names, so after this the drawing has
    // each of the nine tables exactly once.
    void Check()
    {
        for (const char* name : {"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW", "UCS", "APPID", "DIMSTYLE", "BLOCK_RECORD"})
            if (!drawing_.FindTable(name))
                Fail(kCannotRead, std::string("no table ") + name);
    }

    std::vector<Record> classes_;
    Record dimstyleHead_;
    // Both references are the caller's, and must outlive the Reader.
    GroupStream& groups_;
    EntitySink& sink_;
    Drawing drawing_;
    // The entity being read.
    std::vector<double> points_;
    // The edge count of each HATCH path, in the order of its points; empty for the other kinds.
    std::vector<std::uint32_t> paths_;
    std::string text_;
    bool xPending_ = false;
    // The current group: -1 before the first Advance and after the end of the text.
    int code_ = -1;
    // A view into the stream's buffer, valid until the next Advance or Skip.
    std::string_view value_;
    bool end_ = false;
    // How many of an edge's four coordinates have been read, set back by group 72.
    int edgeStep_ = 0;
    std::uint32_t lastLayer_ = 0;
};

} // namespace

// Nothing here catches the exception, so the drawing read so far is lost, while entities already
// given to the sink stay with it.
void Fail(int code, const std::string& message) { throw Teigha::Failure(code, Widen(message)); }

Drawing ReadDxf(const std::string& text, EntitySink& sink)
{
    GroupStream groups(text);
    Reader reader(groups, sink);
    // Comes before Read, as the sink expects the size ahead of the first entity.
    sink.Reserve(text.size());
    return reader.Read();
}

Drawing ReadDxfFile(const std::string& path, EntitySink& sink)
{
    // O_NOFOLLOW makes the opening fail when the last part of the path is a symbolic link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        Fail(kCannotRead, "cannot open the DXF");
    // Closes the descriptor on return and on each throw below. It is declared before the stream,
    // so it is destroyed after it.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    // The size is taken from the open descriptor, not the path, so it belongs to the file that
    // will be read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        Fail(kCannotRead, "the DXF is no regular file");
    const std::uint64_t limit = Quelm::GetLimits().dxfPageBytes;
    // Refuses a large file before anything is allocated for it; the stream counts against the same
    // limit again while reading.
    if (static_cast<std::uint64_t>(info.st_size) > limit)
        Fail(kLimitPassed, "the DXF is larger than " + std::to_string(limit) + " bytes");
    GroupStream groups(fd, limit);
    Reader reader(groups, sink);
    sink.Reserve(static_cast<std::size_t>(info.st_size));
    return reader.Read();
}

} // namespace Zorvane::Vexel::Dwg
