#include "vexel/core/text/parser/PlainType1.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <cstring>
#include <vector>

namespace Zorvane::Vexel::Text::Parser {
namespace {

// Character classes: 1 white space, 2 delimiter.
constexpr std::array<std::uint8_t, 256> kClasses = [] {
    std::array<std::uint8_t, 256> classes{};
    for (const unsigned char c : {' ', '\t', '\r', '\n', '\f', '\0'})
        classes[c] = 1;
    for (const unsigned char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'})
        classes[c] = 2;
    return classes;
}();
bool IsSpace(unsigned char c) { return kClasses[c] == 1; }
bool IsRegular(unsigned char c) { return kClasses[c] == 0; }
bool IsDigits(std::string_view token)
{
    if (token.empty() || token.size() > 9)
        return false;
    for (const char c : token) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}
int ToInt(std::string_view token)
{
    int value = 0;
    for (const char c : token)
        value = value * 10 + (c - '0');
    return value;
}

// The eexec cipher: r' = (c + r) * 52845 + 22719 (mod 2^16), each byte
// c ^ (r >> 8). The key is linear in r, so a run of bytes that is not read
// (a glyph program) moves it in one step: after n bytes
// r = A^n r + A * sum(A^(n-1-j) c_j) + B * sum(A^j), the first sum taken
// eight bytes at a time in 16-bit lanes.
class Cipher {
public:
    static constexpr std::uint32_t kA = 52845, kB = 22719;

    void Decrypt(const unsigned char* data, std::size_t size, unsigned char* out)
    {
        std::uint32_t r = r_;
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint32_t c = data[i];
            out[i] = static_cast<unsigned char>(c ^ ((r >> 8) & 0xFF));
            r = (c + r) * kA + kB;
        }
        r_ = r & 0xFFFF;
    }

    void Skip(const unsigned char* data, std::size_t size)
    {
        using Bytes = std::uint8_t __attribute__((vector_size(8)));
        using Lanes = std::uint16_t __attribute__((vector_size(16)));
        const std::size_t blocks = size / 8;
        Lanes acc{};
        const std::uint16_t a8 = Power(8);
        for (std::size_t b = 0; b < blocks; ++b) {
            Bytes bytes;
            std::memcpy(&bytes, data + 8 * b, 8);
            acc = acc * a8 + __builtin_convertvector(bytes, Lanes);
        }
        // Lane t holds the bytes 8b + t: weight A^(7 - t) each.
        std::uint32_t h = 0;
        for (int t = 0; t < 8; ++t)
            h += std::uint32_t(acc[t]) * Power(7 - t);
        for (std::size_t i = 8 * blocks; i < size; ++i)
            h = h * kA + data[i];
        r_ = (Power(size) * r_ + kA * h + kB * PowerSum(size)) & 0xFFFF;
    }

private:
    // A^n and the sum of A^j for j < n, mod 2^16; a table for the lengths
    // glyph programs have.
    static constexpr std::size_t kTabled = 4096;
    struct Powers {
        std::uint16_t power[kTabled];
        std::uint16_t sum[kTabled];
    };
    static constexpr Powers kPowers = [] {
        Powers table{};
        std::uint32_t power = 1, sum = 0;
        for (std::size_t n = 0; n < kTabled; ++n) {
            table.power[n] = static_cast<std::uint16_t>(power);
            table.sum[n] = static_cast<std::uint16_t>(sum);
            sum = (sum + power) & 0xFFFF;
            power = (power * kA) & 0xFFFF;
        }
        return table;
    }();

    static std::uint32_t Power(std::size_t n)
    {
        if (n < kTabled)
            return kPowers.power[n];
        std::uint32_t result = 1, base = kA;
        for (; n; n >>= 1, base = (base * base) & 0xFFFF) {
            if (n & 1)
                result = (result * base) & 0xFFFF;
        }
        return result;
    }
    static std::uint32_t PowerSum(std::size_t n)
    {
        if (n < kTabled)
            return kPowers.sum[n];
        // Bit by bit from the top: S(2m) = S(m) (1 + A^m), S(m + 1) = S(m) A + 1.
        std::uint32_t sum = 0, power = 1; // S(m), A^m
        for (int bit = 63; bit >= 0; --bit) {
            sum = (sum * (1 + power)) & 0xFFFF;
            power = (power * power) & 0xFFFF;
            if ((n >> bit) & 1) {
                sum = (sum * kA + 1) & 0xFFFF;
                power = (power * kA) & 0xFFFF;
            }
        }
        return sum;
    }

    std::uint32_t r_ = 55665;
};

// PostScript tokens over a byte range: strings and procedures whole, a
// name with its slash. Anything malformed stops it (`bad`). Over an eexec
// part it decrypts as it goes into `out`, and binary data it steps over is
// never decrypted.
class Scanner {
public:
    Scanner(const unsigned char* begin, const unsigned char* end) : p_(begin), end_(end), ready_(end) {}
    Scanner(const unsigned char* cipher, std::size_t size, unsigned char* out)
        : p_(out), end_(out + size), ready_(out), cipher_(cipher), out_(out)
    {
    }

    bool bad = false;

    std::string_view Next()
    {
        SkipSpaces();
        if (!Has(0))
            return {};
        const unsigned char* start = p_;
        const unsigned char c = *p_;
        if (c == '(') {
            SkipString();
        } else if (c == '{') {
            SkipProcedure();
        } else if (c == '<') {
            if (Has(1) && p_[1] == '<') {
                p_ += 2;
            } else {
                while (Has(0) && *p_ != '>')
                    ++p_;
                if (!Has(0))
                    bad = true;
                else
                    ++p_;
            }
        } else if (c == '>') {
            if (Has(1) && p_[1] == '>')
                p_ += 2;
            else
                bad = true;
        } else if (c == '[' || c == ']') {
            ++p_;
        } else if (c == ')' || c == '}') {
            bad = true;
        } else {
            if (c == '/') {
                ++p_;
                if (Has(0) && *p_ == '/')
                    ++p_;
            }
            while (Has(0) && IsRegular(*p_))
                ++p_;
        }
        if (bad)
            return {};
        return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(p_ - start)};
    }

    // The binary data after "<length> RD": one space, then the bytes,
    // which must end before the part does.
    bool SkipBinary(std::size_t length)
    {
        if (p_ >= end_ || static_cast<std::size_t>(end_ - p_) <= length + 1)
            return false;
        p_ += length + 1;
        if (cipher_ && p_ > ready_) {
            const std::size_t from = static_cast<std::size_t>(ready_ - out_);
            cipher.Skip(cipher_ + from, static_cast<std::size_t>(p_ - ready_));
            ready_ = p_;
        }
        return true;
    }

    const unsigned char* Position() const { return p_; }

    Cipher cipher;

private:
    // Whether p_[k] is in the part, decrypting up to it.
    bool Has(std::size_t k)
    {
        if (static_cast<std::size_t>(ready_ - p_) > k)
            return true;
        return Fill(k);
    }
    bool Fill(std::size_t k)
    {
        if (static_cast<std::size_t>(end_ - p_) <= k)
            return false;
        // A few bytes ahead at a time: the tokens between glyphs are short.
        const unsigned char* until = std::min(end_, p_ + k + 8);
        const std::size_t from = static_cast<std::size_t>(ready_ - out_);
        cipher.Decrypt(cipher_ + from, static_cast<std::size_t>(until - ready_), out_ + from);
        ready_ = until;
        return true;
    }
    void SkipSpaces()
    {
        while (Has(0)) {
            if (IsSpace(*p_)) {
                ++p_;
            } else if (*p_ == '%') {
                while (Has(0) && *p_ != '\r' && *p_ != '\n')
                    ++p_;
            } else {
                break;
            }
        }
    }
    void SkipString()
    {
        int depth = 0;
        while (Has(0)) {
            const unsigned char c = *p_++;
            if (c == '\\') {
                if (!Has(0))
                    break;
                ++p_;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return;
            }
        }
        bad = true;
    }
    void SkipProcedure()
    {
        int depth = 0;
        while (Has(0)) {
            const unsigned char c = *p_;
            if (c == '(') {
                SkipString();
                if (bad)
                    return;
                continue;
            }
            ++p_;
            if (c == '{') {
                ++depth;
            } else if (c == '}' && --depth == 0) {
                return;
            }
        }
        bad = true;
    }

    const unsigned char* p_;
    const unsigned char* end_;
    // Decrypted up to here.
    const unsigned char* ready_;
    const unsigned char* cipher_ = nullptr;
    unsigned char* out_ = nullptr;
};

// A glyph name that FreeType's name table surely maps to a code point.
bool MapsToUnicode(std::string_view name)
{
    if (name.size() == 1)
        return (name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z');
    static constexpr const char* kNames[] = {"space", "zero", "one", "two", "three", "four",
                                             "five",  "six",  "seven", "eight", "nine"};
    for (const char* known : kNames) {
        if (name == known)
            return true;
    }
    return false;
}

// The clear part: the header, one FontName, the usual FontMatrix and
// StandardEncoding, none of the keys of the other kinds of Type 1 fonts;
// read up to "eexec", which must be there.
bool ReadClearPart(Scanner& scanner, std::string& fontName)
{
    bool matrix = false, encoding = false;
    for (;;) {
        const std::string_view token = scanner.Next();
        if (scanner.bad)
            return false;
        if (token.empty())
            return false;
        if (token == "eexec")
            return matrix && encoding && !fontName.empty();
        if (token == "closefile" || token == "FontDirectory" || token == "/CharStrings" || token == "/Subrs" ||
            token == "/lenIV" || token.substr(0, 6) == "/Blend" || token == "/WeightVector" ||
            token == "/shareddict" || token == "RD" || token == "-|")
            return false;
        if (token == "/FontName") {
            const std::string_view name = scanner.Next();
            if (!fontName.empty() || name.size() < 2 || name[0] != '/' || name[1] == '/')
                return false;
            fontName.assign(name.substr(1));
        } else if (token == "/FontMatrix") {
            static constexpr const char* kMatrix[] = {"[", "0.001", "0", "0", "0.001", "0", "0", "]"};
            static constexpr const char* kMatrixReal[] = {"[", "0.001", "0.0", "0.0", "0.001", "0.0", "0.0", "]"};
            if (matrix)
                return false;
            for (std::size_t i = 0; i < 8; ++i) {
                const std::string_view part = scanner.Next();
                if (part != kMatrix[i] && part != kMatrixReal[i])
                    return false;
            }
            matrix = true;
        } else if (token == "/Encoding") {
            if (encoding || scanner.Next() != "StandardEncoding")
                return false;
            encoding = true;
        }
    }
}

// One entry's "<length> RD <bytes>" and what closes it ("NP", "ND",
// "noaccess put" ...), up to the next entry.
bool SkipEntryData(Scanner& scanner, std::string_view& following)
{
    const std::string_view length = scanner.Next();
    const std::string_view rd = scanner.Next();
    // The glyph programs carry four bytes of their own encryption first.
    if (!IsDigits(length) || ToInt(length) <= 4 || rd.empty() || scanner.bad || !scanner.SkipBinary(ToInt(length)))
        return false;
    following = scanner.Next();
    if (following == "noaccess" || following == "NP" || following == "ND" || following == "|" ||
        following == "|-") {
        following = scanner.Next();
        if (following == "put" || following == "def")
            following = scanner.Next();
    } else {
        return false;
    }
    return !scanner.bad;
}

// The decrypted private part: Subrs, then CharStrings with every entry,
// then "closefile"; no key that would change the clear part's answers.
bool ReadPrivatePart(Scanner& scanner)
{
    bool subrs = false, charStrings = false, unicode = false;
    std::string_view token = scanner.Next();
    for (;;) {
        if (scanner.bad || token.empty())
            return false;
        if (token == "closefile")
            return charStrings && unicode;
        if (token == "/Subrs") {
            const std::string_view count = scanner.Next();
            if (subrs || charStrings || !IsDigits(count) || scanner.Next() != "array")
                return false;
            subrs = true;
            token = scanner.Next();
            for (int i = 0, n = ToInt(count); i < n; ++i) {
                if (token != "dup" || scanner.Next() != std::to_string(i) || !SkipEntryData(scanner, token))
                    return false;
            }
            continue;
        }
        if (token == "/CharStrings") {
            const std::string_view count = scanner.Next();
            if (charStrings || !IsDigits(count) || ToInt(count) == 0)
                return false;
            charStrings = true;
            token = scanner.Next();
            while (token == "dict" || token == "dup" || token == "begin")
                token = scanner.Next();
            for (int i = 0, n = ToInt(count); i < n; ++i) {
                if (token.size() < 2 || token[0] != '/' || token[1] == '/')
                    return false;
                unicode = unicode || MapsToUnicode(token.substr(1));
                if (!SkipEntryData(scanner, token))
                    return false;
            }
            if (token != "end")
                return false;
            token = scanner.Next();
            continue;
        }
        if (token == "/FontName") {
            // "/FontName get" after the glyphs reads the name, sets none.
            token = scanner.Next();
            if (!token.empty() && token[0] == '/')
                return false;
            continue;
        }
        if (token == "/FontMatrix" || token == "/Encoding" || token == "/lenIV" || token == "eexec" ||
            token == "FontDirectory" || token.substr(0, 6) == "/Blend" || token == "/WeightVector" ||
            token == "/shareddict" || token == "RD" || token == "-|")
            return false;
        token = scanner.Next();
    }
}

bool StartsWith(const unsigned char* data, std::size_t size, const char* text)
{
    const std::size_t n = std::strlen(text);
    return size >= n && std::memcmp(data, text, n) == 0;
}

bool IsHex(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::uint32_t Le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

} // namespace

std::optional<std::string> ReadPlainType1Name(std::string_view file)
{
    const auto* data = reinterpret_cast<const unsigned char*>(file.data());
    const std::size_t size = file.size();
    std::string fontName;
    // The private part as the file holds it: PFB segments are joined.
    std::string joined;
    const unsigned char* cipher = nullptr;
    std::size_t cipherSize = 0;
    if (size >= 6 && data[0] == 0x80) {
        // Segments: one clear, the binary ones, the clear trailer, the end.
        std::size_t at = 0;
        std::vector<std::pair<int, std::pair<std::size_t, std::size_t>>> segments;
        while (at + 2 <= size && data[at] == 0x80) {
            const int type = data[at + 1];
            if (type == 3)
                break;
            if (at + 6 > size || (type != 1 && type != 2))
                return std::nullopt;
            const std::uint32_t length = Le32(data + at + 2);
            if (length > size - at - 6)
                return std::nullopt;
            segments.push_back({type, {at + 6, length}});
            at += 6 + length;
        }
        if (at + 2 > size || data[at] != 0x80 || data[at + 1] != 3 || segments.size() < 3 || segments[0].first != 1 ||
            segments[1].first != 2)
            return std::nullopt;
        const auto [clearAt, clearSize] = segments[0].second;
        if (!StartsWith(data + clearAt, clearSize, "%!PS-AdobeFont") &&
            !StartsWith(data + clearAt, clearSize, "%!FontType1"))
            return std::nullopt;
        Scanner clear(data + clearAt, data + clearAt + clearSize);
        if (!ReadClearPart(clear, fontName))
            return std::nullopt;
        if (segments[2].first == 2) {
            for (std::size_t i = 1; i < segments.size() && segments[i].first == 2; ++i)
                joined.append(file.substr(segments[i].second.first, segments[i].second.second));
            cipher = reinterpret_cast<const unsigned char*>(joined.data());
            cipherSize = joined.size();
        } else {
            cipher = data + segments[1].second.first;
            cipherSize = segments[1].second.second;
        }
    } else {
        if (!StartsWith(data, size, "%!PS-AdobeFont") && !StartsWith(data, size, "%!FontType1"))
            return std::nullopt;
        Scanner clear(data, data + size);
        if (!ReadClearPart(clear, fontName))
            return std::nullopt;
        // One end of line, then a cipher byte that no reading takes for
        // white space, and binary, not hexadecimal.
        const unsigned char* p = clear.Position();
        const unsigned char* end = data + size;
        if (p < end && *p == '\r')
            ++p;
        if (p < end && *p == '\n')
            ++p;
        if (p == clear.Position() || end - p < 8 || IsSpace(*p) ||
            (IsHex(p[0]) && IsHex(p[1]) && IsHex(p[2]) && IsHex(p[3])))
            return std::nullopt;
        cipher = p;
        cipherSize = static_cast<std::size_t>(end - p);
    }
    if (cipherSize < 8)
        return std::nullopt;
    // Decrypted where read; the first four bytes are random and skipped.
    const std::unique_ptr<unsigned char[]> plain(new unsigned char[cipherSize]);
    Scanner scanner(cipher, cipherSize, plain.get());
    if (!scanner.SkipBinary(3) || !ReadPrivatePart(scanner))
        return std::nullopt;
    return fontName;
}

} // namespace Zorvane::Vexel::Text::Parser
