#include "folian/cos/ContentReader.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>

#include "folian/ErrorCodes.h"
#include "folian/cos/CharClass.h"
#include "folian/cos/Names.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Content {

namespace {

constexpr const char* kEnumerate = "Zorvane::Folian::COS::Content::Reader::Enumerate";

// Whitespace around an inline image's "EI": NUL does not count here.
inline bool IsImageSpace(int c) { return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20; }

inline bool IsText(const Object& o, const char* text)
{
    const std::size_t n = std::strlen(text);
    return o.Text.size() == n && std::memcmp(o.Text.data(), text, n) == 0;
}

struct DataClass {
    bool ascii = false;
    bool ascii85 = false;
};

// By the first filter: ASCIIHex and ASCII85 data are text, all else binary.
DataClass ClassifyData(const Dictionary& entries)
{
    DataClass result;
    const ObjectPtr filter = entries.GetAny("F", "Filter");
    if (!filter)
        return result;
    if (filter->Kind == ObjectKind::Name) {
        result.ascii85 = filter->Text == "ASCII85Decode" || filter->Text == "A85";
        result.ascii = result.ascii85 || filter->Text == "ASCIIHexDecode" || filter->Text == "AHx";
    } else if (filter->Kind == ObjectKind::Array) {
        if (!filter->Elements.Empty() && filter->Elements[0]) {
            const std::string& first = filter->Elements[0]->Text;
            result.ascii85 = IsASCII85DecodeName(first, true);
            result.ascii = result.ascii85 || IsASCIIHexDecodeName(first, true);
        }
    } else {
        Raise(ERR_PDF_SYNTAX, kEnumerate, 132);
    }
    return result;
}

// The number of data bytes an unfiltered image needs, or -1 when its colour
// space does not tell.
std::int64_t ExpectedLength(const Dictionary& entries)
{
    const ObjectPtr width = entries.GetAny("Width", "W");
    if (!width || !width->IsNumber())
        Raise(ERR_PDF_SYNTAX, kEnumerate, 145);
    const ObjectPtr height = entries.GetAny("Height", "H");
    if (!height || !height->IsNumber())
        Raise(ERR_PDF_SYNTAX, kEnumerate, 151);
    const ObjectPtr mask = entries.GetAny("ImageMask", "IM");
    if (mask && !mask->IsBoolean())
        Raise(ERR_PDF_SYNTAX, kEnumerate, 157);
    // Sizes are taken whole, refused when negative, and multiplied in
    // floating point: a product formed in 32 bits wraps, and a wrapped
    // length of 0 turned the image's bytes into content operators.
    const std::int64_t w = width->ToInt();
    if (w < 0)
        Raise(ERR_PDF_SYNTAX, kEnumerate, 145);
    const std::int64_t h = height->ToInt();
    if (h < 0)
        Raise(ERR_PDF_SYNTAX, kEnumerate, 151);
    double bytes = 0;
    if (mask && mask->ToBoolean()) {
        bytes = std::ceil(static_cast<double>(w) * 0.125) * static_cast<double>(h);
    } else {
        const ObjectPtr bpc = entries.GetAny("BitsPerComponent", "BPC");
        if (!bpc || !bpc->IsNumber() || bpc->ToInt() < 0)
            Raise(ERR_PDF_SYNTAX, kEnumerate, 174);
        const ObjectPtr cs = entries.GetAny("ColorSpace", "CS");
        if (!cs || !(cs->IsName() || cs->IsArray()))
            Raise(ERR_PDF_SYNTAX, kEnumerate, 180);
        int components = 0;
        if (cs->IsName()) {
            if (IsDeviceGrayName(cs->Text, true))
                components = 1;
            else if (IsDeviceRGBName(cs->Text, true))
                components = 3;
            else if (IsDeviceCMYKName(cs->Text, true))
                components = 4;
        } else if (cs->Elements.Size() >= 2 && cs->Elements[0] && IsIndexedName(cs->Elements[0]->Text)) {
            components = 1;
        }
        if (components == 0)
            return -1;
        const double bits = components * static_cast<double>(bpc->ToInt()) * static_cast<double>(w);
        bytes = std::ceil(bits * 0.125) * static_cast<double>(h);
    }
    // Held below the int64 range: the product may exceed it.
    return bytes >= 9.0e18 ? static_cast<std::int64_t>(9.0e18) : static_cast<std::int64_t>(bytes);
}

// The quick pass of Skim: what one token is, when it is plain.
enum class Plain { kOperand, kKeyword, kOther };

constexpr int kSkimNesting = 8;

inline bool IsHex(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Past whitespace and comments (to the first CR or LF, inclusive). Inline:
// the byte passes call it before every token.
[[gnu::always_inline]] inline std::int64_t SkipSpace(const unsigned char* d, std::int64_t size, std::int64_t p)
{
    while (p < size) {
        const unsigned char c = d[p];
        if (IsWhitespace(c)) {
            ++p;
        } else if (c == '%') {
            while (p < size && d[p] != '\r' && d[p] != '\n')
                ++p;
            if (p < size)
                ++p;
        } else {
            break;
        }
    }
    return p;
}

// The bytes of the byte passes: regular, and among them those numbers are
// made of (0-9 . + -).
enum : std::uint8_t { kQuickRegular = 1, kQuickNumber = 2 };

struct QuickTable {
    std::uint8_t bits[256];
};

constexpr QuickTable MakeQuickTable()
{
    QuickTable t{};
    for (int c = 0; c < 256; ++c) {
        const auto b = static_cast<unsigned char>(c);
        if (IsRegular(b))
            t.bits[c] = static_cast<std::uint8_t>(
                kQuickRegular | ((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' ? kQuickNumber : 0));
    }
    return t;
}

constexpr QuickTable kQuick = MakeQuickTable();

// The run of regular bytes from p (one at least): its end, and in number
// whether every byte of it is one numbers are made of.
inline std::int64_t RegularRun(const unsigned char* d, std::int64_t size, std::int64_t p, bool& number)
{
    std::uint8_t all = kQuickNumber;
    for (std::uint8_t bits; p < size && (bits = kQuick.bits[d[p]]) != 0; ++p)
        all &= bits;
    number = all != 0;
    return p;
}

// The run of digits at `at`, up to eight of them (eight bytes readable):
// their count, and their value in `value`. A byte is a digit when its high
// nibble is 3 and its low one at most 9; the run is shifted to the top of
// the word (the bytes behind it out, zeros before it) and its digits
// summed pairwise.
[[gnu::always_inline]] inline unsigned EightDigits(const unsigned char* at, std::uint64_t& value)
{
    std::uint64_t w = 0;
    std::memcpy(&w, at, sizeof w);
    const std::uint64_t other = ((w & 0xF0F0F0F0F0F0F0F0u) ^ 0x3030303030303030u) |
                                (((w & 0x0F0F0F0F0F0F0F0Fu) + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u);
    const unsigned n = other ? static_cast<unsigned>(std::countr_zero(other)) / 8 : 8;
    if (n == 0) {
        value = 0;
        return 0;
    }
    w <<= 8 * (8 - n);
    w = (w & 0x0F0F0F0F0F0F0F0Fu) * 2561 >> 8;
    w = (w & 0x00FF00FF00FF00FFu) * 6553601 >> 16;
    value = (w & 0x0000FFFF0000FFFFu) * 42949672960001u >> 32;
    return n;
}

constexpr std::uint64_t kTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The digits from p onto mantissa, eight bytes at a time, sixteen at most
// (more are too many for a short number anyway); p moves behind them. The
// sixteen bytes from p must be readable.
[[gnu::always_inline]] inline void AppendDigits(const unsigned char* d, std::int64_t& p, std::uint64_t& mantissa)
{
    std::uint64_t part = 0;
    unsigned n = EightDigits(d + p, part);
    mantissa = mantissa * kTens[n] + part;
    p += n;
    if (n == 8) {
        n = EightDigits(d + p, part);
        mantissa = mantissa * kTens[n] + part;
        p += n;
    }
}

// A number in ReadShortNumber's short form at p (an optional '-', digits, at
// most one '.', a digit at least, 15 bytes at most) read in the one pass
// that finds its end: true with end and ReadShortNumber's value, from the
// same digits by the same arithmetic (the digits as one integer, below
// 10^15, then one division). False for every other run, which RegularRun
// then measures.
[[gnu::always_inline]] inline bool ShortNumberAt(const unsigned char* d, std::int64_t size, std::int64_t p,
                                                 std::int64_t& end, double& value)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const std::int64_t begin = p;
    const bool negative = d[p] == '-';
    p += negative;
    // Wraps harmlessly on a long run, which the length check refuses.
    std::uint64_t mantissa = 0;
    const std::int64_t first = p;
    // Far from the end, eight bytes at a time: every read below stays
    // within 32 bytes of begin.
    const bool wide = std::endian::native == std::endian::little && size - begin >= 32;
    const auto readDigits = [&] {
        if (wide) {
            AppendDigits(d, p, mantissa);
        } else {
            for (unsigned digit; p < size && (digit = static_cast<unsigned>(d[p]) - '0') <= 9; ++p)
                mantissa = mantissa * 10 + digit;
        }
    };
    readDigits();
    const std::int64_t whole = p - first;
    if (p - begin > 15)
        return false;
    if (p == size || d[p] != '.') {
        if (whole == 0 || (p < size && kQuick.bits[d[p]]))
            return false;
        // As an integer: "-0" is 0, not -0.
        const auto integer = static_cast<std::int64_t>(mantissa);
        value = static_cast<double>(negative ? -integer : integer);
        end = p;
        return true;
    }
    const std::int64_t fraction = ++p;
    readDigits();
    const std::int64_t digits = p - fraction;
    if (p - begin > 15 || whole + digits == 0 || (p < size && kQuick.bits[d[p]]))
        return false;
    const double magnitude = static_cast<double>(mantissa) / kPowers[digits];
    value = negative ? -magnitude : magnitude;
    end = p;
    return true;
}

// The short number at p onto out, valued; false (out untouched) when it is
// not one.
[[gnu::always_inline]] inline bool PushShortNumber(const unsigned char* d, std::int64_t size, std::int64_t p,
                                                   std::int64_t& end, std::vector<PlainOperand>& out)
{
    double value = 0;
    if (!(kQuick.bits[d[p]] & kQuickNumber) || !ShortNumberAt(d, size, p, end, value))
        return false;
    out.push_back({PlainOperand::kNumber, true,
                   std::string_view(reinterpret_cast<const char*>(d + p), static_cast<std::size_t>(end - p)), value});
    return true;
}

Plain SkimDelimited(const unsigned char* d, std::int64_t size, std::int64_t p, std::int64_t& end, int depth);

// The token at p (no whitespace there) and its end, as the object reader
// would find them: a run of regular bytes is a number when every byte is
// one of 0-9 . + -, true, false and null are values, the rest keywords
// (inside an array they are elements). Anything the object reader might
// count as an error, refuse or read in another way, and arrays nested
// deeper than kSkimNesting, are kOther. The runs, most tokens, are read
// inline.
inline Plain SkimToken(const unsigned char* d, std::int64_t size, std::int64_t p, std::int64_t& end, int depth)
{
    if (!kQuick.bits[d[p]])
        return SkimDelimited(d, size, p, end, depth);
    bool number = false;
    end = RegularRun(d, size, p, number);
    if (number || depth > 0)
        return Plain::kOperand;
    const std::string_view text(reinterpret_cast<const char*>(d + p), static_cast<std::size_t>(end - p));
    return text == "true" || text == "false" || text == "null" ? Plain::kOperand : Plain::kKeyword;
}

// SkimToken of a token that begins with a delimiter.
Plain SkimDelimited(const unsigned char* d, std::int64_t size, std::int64_t p, std::int64_t& end, int depth)
{
    const unsigned char c = d[p];
    std::int64_t q = p + 1;
    switch (c) {
    case '/':
        while (q < size && IsRegular(d[q]))
            ++q;
        end = q;
        return Plain::kOperand;
    case '(': {
        // A backslash hides the byte after it from the count; the bytes of
        // longer escapes are no parentheses.
        int open = 1;
        for (; q < size; ++q) {
            const unsigned char b = d[q];
            if (b == '\\') {
                ++q;
            } else if (b == '(') {
                ++open;
            } else if (b == ')' && --open == 0) {
                end = q + 1;
                return Plain::kOperand;
            }
        }
        return Plain::kOther;
    }
    case '<':
        if (q < size && d[q] == '<')
            return Plain::kOther;
        for (; q < size; ++q) {
            const unsigned char b = d[q];
            if (b == '>') {
                end = q + 1;
                return Plain::kOperand;
            }
            if (!IsHex(b) && !IsWhitespace(b))
                return Plain::kOther;
        }
        return Plain::kOther;
    case '[':
        if (depth >= kSkimNesting)
            return Plain::kOther;
        for (;;) {
            q = SkipSpace(d, size, q);
            if (q >= size)
                return Plain::kOther;
            if (d[q] == ']') {
                end = q + 1;
                return Plain::kOperand;
            }
            std::int64_t next = 0;
            if (SkimToken(d, size, q, next, depth + 1) == Plain::kOther)
                return Plain::kOther;
            q = next;
        }
    default:
        // ] ) { } > outside their constructs.
        return Plain::kOther;
    }
}


// The token at p as SkimToken finds it, with a plain operand appended to
// out; kOther also for every operand that is not plain (true, false and
// null, hex strings, names with '#', strings with a backslash or a CR,
// arrays of anything but numbers and such strings, "n g R" among them),
// which the object reader then reads.
Plain QuickToken(const unsigned char* d, std::int64_t size, std::int64_t p, std::int64_t& end,
                 std::vector<PlainOperand>& out, bool inArray)
{
    const auto bytes = [d](std::int64_t b, std::int64_t e) {
        return std::string_view(reinterpret_cast<const char*>(d + b), static_cast<std::size_t>(e - b));
    };
    const unsigned char c = d[p];
    if (kQuick.bits[c]) {
        if (PushShortNumber(d, size, p, end, out))
            return Plain::kOperand;
        bool number = false;
        const std::int64_t q = RegularRun(d, size, p, number);
        end = q;
        if (number) {
            out.push_back({PlainOperand::kNumber, false, bytes(p, q)});
            return Plain::kOperand;
        }
        if (inArray)
            return Plain::kOther;
        const std::string_view text = bytes(p, q);
        return text == "true" || text == "false" || text == "null" ? Plain::kOther : Plain::kKeyword;
    }
    std::int64_t q = p + 1;
    switch (c) {
    case '/':
        if (inArray)
            return Plain::kOther;
        for (; q < size && kQuick.bits[d[q]]; ++q)
            if (d[q] == '#')
                return Plain::kOther;
        end = q;
        out.push_back({PlainOperand::kName, false, bytes(p + 1, q)});
        return Plain::kOperand;
    case '(': {
        int open = 1;
        for (; q < size; ++q) {
            const unsigned char b = d[q];
            if (b == '\\' || b == '\r')
                return Plain::kOther;
            if (b == '(') {
                ++open;
            } else if (b == ')' && --open == 0) {
                end = q + 1;
                out.push_back({PlainOperand::kString, false, bytes(p + 1, q)});
                return Plain::kOperand;
            }
        }
        return Plain::kOther;
    }
    case '[':
        if (inArray)
            return Plain::kOther;
        out.push_back({PlainOperand::kArrayOpen, false, {}});
        for (;;) {
            q = SkipSpace(d, size, q);
            if (q >= size)
                return Plain::kOther;
            if (d[q] == ']') {
                end = q + 1;
                out.push_back({PlainOperand::kArrayClose, false, {}});
                return Plain::kOperand;
            }
            std::int64_t next = 0;
            if (QuickToken(d, size, q, next, out, true) != Plain::kOperand)
                return Plain::kOther;
            q = next;
        }
    default:
        return Plain::kOther;
    }
}

} // namespace

Reader::Reader(IO::StreamPtr stream, int minorVersion, bool strict)
    : stream_(stream), parser_(std::move(stream), nullptr, minorVersion, strict)
{
    // The error budget covers the whole stream, not each token.
    parser_.CountOverTheStream();
}

Reader::~Reader() = default;

void Reader::Enumerate(Consumer& consumer)
{
    if (stream_->GetSize() == 0)
        return;
    parser_.SetStreamPos(0);
    parser_.ResetErrorCount();
    Operator op;
    bool last = false;
    while (ReadOperator(op, last)) {
        const bool more = consumer.Consume(op);
        op.Keyword.clear();
        parser_.Recycle(op.Operands);
        if (!more || last)
            return;
    }
}

bool Reader::ReadOperator(Operator& op, bool& last)
{
    last = false;
    for (;;) {
        ObjectPtr object = parser_.TryRead();
        if (!object) {
            parser_.Recycle(op.Operands);
            return false;
        }
        if (object->Kind != ObjectKind::Keyword) {
            if (op.Operands.size() >= Quelm::GetLimits().contentOperands)
                Raise(ERR_PDF_SYNTAX, kEnumerate, 127);
            op.Operands.push_back(std::move(object));
            continue;
        }
        if (IsText(*object, "BI")) {
            parser_.Recycle(std::move(object));
            last = !ReadInlineImage(op);
        } else {
            op.Keyword.swap(object->Text);
            parser_.Recycle(std::move(object));
        }
        return true;
    }
}

bool Reader::ReadThroughParser(Consumer& consumer, Operator& op, std::int64_t& start, const unsigned char*& data,
                               std::int64_t& available, std::int64_t size)
{
    // The object reader reads this operator from its first operand.
    parser_.SetStreamPos(start);
    bool last = false;
    if (!ReadOperator(op, last))
        return false;
    const bool more = consumer.Consume(op);
    op.Keyword.clear();
    parser_.Recycle(op.Operands);
    if (!more || last)
        return false;
    start = parser_.GetStreamPos();
    // The reader may have used the stream directly.
    data = stream_->Window(0, available);
    if (!data || available < size)
        Raise(ERR_INCONSISTENCY, kEnumerate, 300);
    return true;
}

const unsigned char* Reader::WholeWindow(Consumer& consumer, std::int64_t size, std::int64_t& available)
{
    if (size == 0)
        return nullptr;
    const unsigned char* data = stream_->Window(0, available);
    if (!data || available < size) {
        Enumerate(consumer);
        return nullptr;
    }
    parser_.ResetErrorCount();
    return data;
}

void Reader::Skim(Consumer& consumer, const KeywordFilter* filter)
{
    const std::int64_t size = stream_->GetSize();
    std::int64_t available = 0;
    const unsigned char* data = WholeWindow(consumer, size, available);
    if (!data)
        return;
    const std::size_t operandLimit = Quelm::GetLimits().contentOperands;
    Operator op;
    // The pending operator's operands begin at `start` (right behind the
    // last keyword); `operands` counts them.
    std::int64_t start = 0;
    std::size_t operands = 0;
    std::int64_t p = 0;
    for (;;) {
        p = SkipSpace(data, size, p);
        if (p >= size)
            return;
        std::int64_t end = 0;
        Plain token = SkimToken(data, size, p, end, 0);
        if (token == Plain::kOperand && ++operands <= operandLimit) {
            p = end;
            continue;
        }
        if (token == Plain::kKeyword) {
            const std::string_view keyword(reinterpret_cast<const char*>(data + p), static_cast<std::size_t>(end - p));
            if (keyword != "BI") {
                bool passedOver = filter && !filter->passes[data[p]];
                if (!passedOver && !consumer.WantsOperands(keyword)) {
                    op.Keyword.assign(keyword);
                    const bool more = consumer.Consume(op);
                    op.Keyword.clear();
                    parser_.Recycle(op.Operands);
                    if (!more)
                        return;
                    passedOver = true;
                }
                if (passedOver) {
                    p = start = end;
                    operands = 0;
                    continue;
                }
            }
        }
        if (!ReadThroughParser(consumer, op, start, data, available, size))
            return;
        p = start;
        operands = 0;
    }
}

void Reader::Quick(Consumer& consumer, QuickConsumer& quick)
{
    const std::int64_t size = stream_->GetSize();
    std::int64_t available = 0;
    const unsigned char* data = WholeWindow(consumer, size, available);
    if (!data)
        return;
    const std::size_t operandLimit = Quelm::GetLimits().contentOperands;
    Operator op;
    // As in Skim; plain_ holds the pending operands, all plain.
    std::int64_t start = 0;
    std::size_t operands = 0;
    plain_.clear();
    std::int64_t p = 0;
    for (;;) {
        p = SkipSpace(data, size, p);
        if (p >= size)
            return;
        std::int64_t end = 0;
        Plain token = Plain::kOther;
        if (kQuick.bits[data[p]]) {
            // QuickToken's run of regular bytes, most tokens, without its
            // call.
            bool number = false;
            if (PushShortNumber(data, size, p, end, plain_)) {
                token = Plain::kOperand;
            } else if (end = RegularRun(data, size, p, number); number) {
                plain_.push_back({PlainOperand::kNumber, false,
                                  std::string_view(reinterpret_cast<const char*>(data + p),
                                                   static_cast<std::size_t>(end - p))});
                token = Plain::kOperand;
            } else {
                const std::string_view text(reinterpret_cast<const char*>(data + p), static_cast<std::size_t>(end - p));
                token = text == "true" || text == "false" || text == "null" ? Plain::kOther : Plain::kKeyword;
            }
        } else {
            token = QuickToken(data, size, p, end, plain_, false);
        }
        if (token == Plain::kOperand && ++operands <= operandLimit) {
            p = end;
            continue;
        }
        if (token == Plain::kKeyword) {
            const std::string_view keyword(reinterpret_cast<const char*>(data + p), static_cast<std::size_t>(end - p));
            if (keyword != "BI") {
                bool more = true;
                bool taken = quick.TakePlain(keyword, plain_.data(), plain_.size(), more);
                if (!taken && operands == 0) {
                    // What the object reader would give: the keyword alone.
                    op.Keyword.assign(keyword);
                    more = consumer.Consume(op);
                    op.Keyword.clear();
                    parser_.Recycle(op.Operands);
                    taken = true;
                }
                if (taken) {
                    if (!more)
                        return;
                    p = start = end;
                    operands = 0;
                    plain_.clear();
                    continue;
                }
            }
        }
        if (!ReadThroughParser(consumer, op, start, data, available, size))
            return;
        p = start;
        operands = 0;
        plain_.clear();
    }
}

bool Reader::ReadInlineImage(Operator& op)
{
    if (!op.Operands.empty())
        Raise(ERR_PDF_SYNTAX, kEnumerate, 62);
    op.Keyword = Operator::kInlineImage;
    auto image = std::make_shared<Object>(ObjectKind::Dictionary);
    op.Operands.push_back(image);
    Dictionary& entries = image->Entries;

    // The entries up to "ID", in whatever kind it comes.
    std::int64_t idStart = -1;
    for (;;) {
        const std::int64_t before = parser_.GetStreamPos();
        ObjectPtr token = parser_.Read();
        if (IsText(*token, "ID")) {
            if (token->Kind == ObjectKind::Keyword) {
                idStart = parser_.GetStreamPos() - 2;
            } else {
                idStart = before;
                while (stream_->Peek(idStart) != 'I')
                    ++idStart;
            }
            break;
        }
        if (token->Kind == ObjectKind::Name) {
            ObjectPtr value = parser_.Read();
            if (value->Kind != ObjectKind::Null)
                entries.Set(std::move(token->Text), std::move(value));
        } else {
            // A value without a key.
            parser_.TolerateSyntaxError();
            parser_.Read();
        }
    }

    const DataClass data = ClassifyData(entries);
    // "ID" is followed by one whitespace byte: always skipped for binary
    // data, for text data when it is whitespace (the decoders ignore it).
    std::int64_t dataStart = idStart + 2;
    const std::int64_t size = stream_->GetSize();
    if (!data.ascii || (dataStart < size && IsImageSpace(stream_->Peek(dataStart))))
        ++dataStart;
    const std::int64_t expected = entries.GetAny("F", "Filter") ? -1 : ExpectedLength(entries);

    // The EI that ends the data. With a known length, an EI at its end (a
    // few line-end bytes after it at most) is taken whatever surrounds it:
    // image bytes may hold "EI" between whitespace, so an earlier candidate
    // must not cut the image short. Only when there is none does the search
    // run from the data start, where the first EI at or beyond the length,
    // or an earlier one that passes the whitespace rules, ends the data. The
    // bounded look at the end keeps a wrong length from costing more than
    // one pass over the rest of the stream.
    constexpr std::int64_t kExpectedEndSlack = 32;
    std::int64_t found = -1;
    if (expected >= 0 && expected <= size - dataStart)
        found = stream_->FindString("EI", dataStart + expected, dataStart + expected + kExpectedEndSlack, 0);
    for (std::int64_t searchStart = dataStart; found < 0;) {
        const std::int64_t x = stream_->FindString("EI", searchStart, -1, 0);
        if (x < 0)
            Raise(ERR_PDF_STREAM_CORRUPTED, kEnumerate, 242);
        searchStart = x + 2;
        const std::int64_t n = x - dataStart;
        if (expected >= 0 && n >= expected) {
            found = x;
            break;
        }
        if (!data.ascii && !IsImageSpace(stream_->Peek(x - 1)))
            continue;
        if (x + 2 < size && !IsImageSpace(stream_->Peek(x + 2)))
            continue;
        if (data.ascii85) {
            auto tildeAt = [&](std::int64_t at) {
                return at >= dataStart && stream_->Peek(at) == '~' && stream_->Peek(at + 1) == '>';
            };
            const bool ok = (n >= 2 && tildeAt(x - 2)) ||
                            (n >= 3 && IsImageSpace(stream_->Peek(x - 1)) && tildeAt(x - 3)) ||
                            (n >= 4 && IsImageSpace(stream_->Peek(x - 1)) && IsImageSpace(stream_->Peek(x - 2)) &&
                             tildeAt(x - 4));
            if (!ok)
                continue;
        }
        found = x;
    }

    std::int64_t length = found - dataStart;
    if (!data.ascii && length > 0 && IsImageSpace(stream_->Peek(found - 1)))
        --length;
    auto bytes = std::make_shared<Object>(ObjectKind::String);
    // Empty data (EI right after the byte that follows ID) is no stream read.
    if (length > 0)
        stream_->GetChars(dataStart, length, bytes->Text);
    op.Operands.push_back(std::move(bytes));

    if (found + 2 >= size)
        return false;
    parser_.SetStreamPos(found + 2);
    return true;
}

} // namespace Zorvane::Folian::COS::Content
