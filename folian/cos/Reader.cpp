#include "folian/cos/Reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "folian/ErrorCodes.h"
#include "folian/cos/CharClass.h"
#include "folian/cos/ObjectSource.h"
#include "quelm/Limits.h"
#include "quelm/Numbers.h"

namespace Zorvane::Folian::COS {

namespace {

// The lexer's own byte table: the PDF classes of CharClass.h plus the bytes
// a number is made of, so that one pass over a token both finds its end and
// classifies it.
enum : std::uint8_t {
    kRegular = 1,
    kWhite = 2,
    kNumberChar = 4, // 0-9 . + -
    kDigit = 8,
    kStringPlain = 16, // bytes a literal string copies without a second look
};

struct LexTable {
    std::uint8_t bits[256];
};

constexpr LexTable MakeLexTable()
{
    LexTable t{};
    for (int c = 0; c < 256; ++c) {
        const auto b = static_cast<unsigned char>(c);
        std::uint8_t v = 0;
        if (IsRegular(b))
            v |= kRegular;
        if (IsWhitespace(b))
            v |= kWhite;
        if ((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-')
            v |= kNumberChar;
        if (c >= '0' && c <= '9')
            v |= kDigit;
        if (c != '(' && c != ')' && c != '\\' && c != '\r')
            v |= kStringPlain;
        t.bits[c] = v;
    }
    return t;
}

constexpr LexTable kLex = MakeLexTable();

inline bool IsHexDigit(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

inline int HexValue(int c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

inline bool IsKeyword(const Object& o, const char* text, std::size_t length)
{
    return o.Kind == ObjectKind::Keyword && o.Text.size() == length && std::memcmp(o.Text.data(), text, length) == 0;
}

// Ids of the stream lengths being resolved on this thread. The resolution
// runs through the document, which reads the target with a reader of its
// own, so only state beside the call chain can see a Length that refers
// back to its own stream; it is per thread, never shared.
thread_local std::vector<ObjID> tResolvingLengths;

struct ResolvingLength {
    explicit ResolvingLength(const ObjID& id) { tResolvingLengths.push_back(id); }
    ~ResolvingLength() { tResolvingLengths.pop_back(); }
    ResolvingLength(const ResolvingLength&) = delete;
    ResolvingLength& operator=(const ResolvingLength&) = delete;
};

} // namespace

// The byte source of one read: the stream's view at the position, fetched
// again whenever the position leaves it or the stream was used directly.
struct Reader::Lexer {
    Lexer(IO::InputStream& stream, std::int64_t& position) : s(stream), pos(position), home(position) {}
    ~Lexer() { home = pos; }
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;

    // The byte at x, or -1 outside the stream.
    int PeekAt(std::int64_t x)
    {
        const std::uint64_t off = static_cast<std::uint64_t>(x - viewPos);
        if (off < viewLen)
            return view[off];
        return Refill(x) ? view[0] : -1;
    }
    int Peek() { return PeekAt(pos); }

    // The byte at the position where the construct needs one: past the end
    // the stream raises its own error.
    int Need()
    {
        const int c = Peek();
        if (c >= 0)
            return c;
        const int value = s.GetChar(pos);
        Invalidate();
        return value;
    }

    bool Refill(std::int64_t x)
    {
        std::int64_t available = 0;
        const unsigned char* p = x >= 0 ? s.Window(x, available) : nullptr;
        if (!p) {
            viewLen = 0;
            return false;
        }
        view = p;
        viewPos = x;
        viewLen = static_cast<std::uint64_t>(available);
        return true;
    }

    // After a direct operation on the stream, whose view may have moved.
    void Invalidate() { viewLen = 0; }

    // Runs of bytes from the position while their table bits meet mask;
    // calls sink(begin, end) per contiguous run. Returns the AND of the bits
    // of all bytes passed.
    template <class Sink>
    std::uint8_t Scan(std::uint8_t mask, Sink&& sink)
    {
        std::uint8_t all = 0xFF;
        for (;;) {
            std::uint64_t off = static_cast<std::uint64_t>(pos - viewPos);
            if (off >= viewLen) {
                if (!Refill(pos))
                    return all;
                off = 0;
            }
            const unsigned char* b = view + off;
            const unsigned char* e = view + viewLen;
            const unsigned char* q = b;
            std::uint8_t bits;
            while (q < e && ((bits = kLex.bits[*q]) & mask)) {
                all &= bits;
                ++q;
            }
            if (q != b)
                sink(b, q);
            pos += q - b;
            if (q < e)
                return all;
        }
    }

    void SkipWhitespace()
    {
        Scan(kWhite, [](const unsigned char*, const unsigned char*) {});
    }

    IO::InputStream& s;
    std::int64_t pos;
    std::int64_t& home;
    const unsigned char* view = nullptr;
    std::int64_t viewPos = 0;
    std::uint64_t viewLen = 0;
};

Reader::Reader(IO::StreamPtr stream, ObjectSource* document, int minorVersion, bool strict)
    : stream_(std::move(stream)), document_(document), minorVersion_(minorVersion), strict_(strict)
{
    if (!stream_)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::Reader::Reader", 99);
}

Reader::~Reader() = default;

void Reader::SetStreamPos(std::int64_t position)
{
    if (position < 0 || position >= stream_->GetSize())
        Raise(ERR_OUT_OF_RANGE, "Zorvane::Folian::COS::Reader::SetStreamPos", 119);
    pos_ = position;
}

void Reader::TolerateSyntaxError()
{
    // Damage is tolerated, garbage is not: past the budget the object (or
    // stream) is no longer what its producer wrote.
    if (++syntaxErrors_ > Quelm::GetLimits().objectErrorBudget)
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Reader::TolerateSyntaxError", 880);
}

ObjectPtr Reader::Read(bool syntaxOnly, bool references, bool streamData)
{
    if (!streamScope_)
        syntaxErrors_ = 0;
    streamData_ = streamData;
    try {
        Lexer lx(*stream_, pos_);
        ObjectPtr object = ReadRecursively(lx, syntaxOnly, references, 0);
        if (!object)
            Raise(ERR_OBJECT_NOT_FOUND, "Zorvane::Folian::COS::Reader::Read", 133);
        return object;
    } catch (const Quelm::Errors&) {
        throw;
    } catch (const std::bad_alloc&) {
        Raise(ERR_NOT_ENOUGH_MEMORY, "Zorvane::Folian::COS::Reader::Read", 144);
    } catch (...) {
        Raise(ERR_UNKNOWN, "Zorvane::Folian::COS::Reader::Read", 148);
    }
}

ObjectPtr Reader::TryRead()
{
    if (!streamScope_)
        syntaxErrors_ = 0;
    streamData_ = true;
    try {
        Lexer lx(*stream_, pos_);
        return ReadRecursively(lx, false, false, 0);
    } catch (const Quelm::Errors&) {
        throw;
    } catch (const std::bad_alloc&) {
        Raise(ERR_NOT_ENOUGH_MEMORY, "Zorvane::Folian::COS::Reader::TryRead", 165);
    } catch (...) {
        Raise(ERR_UNKNOWN, "Zorvane::Folian::COS::Reader::TryRead", 169);
    }
}

namespace {

constexpr std::size_t kPoolLimit = 256;
constexpr std::size_t kPooledTextLimit = 256;

bool IsScalar(ObjectKind kind)
{
    return kind != ObjectKind::Array && kind != ObjectKind::Dictionary && kind != ObjectKind::Stream;
}

} // namespace

void Reader::Recycle(ObjectPtr&& object)
{
    if (!object || object.use_count() != 1 || pool_.size() >= kPoolLimit) {
        object.reset();
        return;
    }
    if (object->Kind == ObjectKind::Array) {
        // Operands such as the arrays of TJ: their elements come back too.
        for (const ObjectPtr& element : object->Elements) {
            ObjectPtr e = element;
            if (e && e.use_count() == 2 && IsScalar(e->Kind) && pool_.size() < kPoolLimit) {
                if (e->Text.capacity() > kPooledTextLimit)
                    std::string().swap(e->Text);
                pool_.push_back(std::move(e));
            }
        }
        object->Elements.Clear();
    } else if (!IsScalar(object->Kind)) {
        object.reset();
        return;
    }
    if (object->Text.capacity() > kPooledTextLimit)
        std::string().swap(object->Text);
    pool_.push_back(std::move(object));
}

void Reader::Recycle(std::vector<ObjectPtr>& objects)
{
    for (ObjectPtr& object : objects)
        Recycle(std::move(object));
    objects.clear();
}

ObjectPtr Reader::NewObject(ObjectKind kind)
{
    if (pool_.empty())
        return std::make_shared<Object>(kind);
    ObjectPtr object = std::move(pool_.back());
    pool_.pop_back();
    object->Kind = kind;
    object->ID = {};
    object->Text.clear();
    object->Elements.Clear();
    // A consumer may have changed a lent operand through its handle.
    if (!object->Entries.Empty())
        object->Entries.Free();
    return object;
}

ObjectPtr Reader::ReadRecursively(Lexer& lx, bool syntaxOnly, bool references, std::uint32_t depth)
{
    for (;;) {
        const int c = lx.Peek();
        if (c < 0)
            return {};
        const std::uint8_t bits = kLex.bits[c];
        if (bits & kRegular)
            return ReadToken(lx, references, syntaxOnly);
        if (bits & kWhite) {
            lx.SkipWhitespace();
            continue;
        }
        ++lx.pos;
        switch (c) {
        case '%':
            // To the first CR or LF, inclusive, or to the end.
            for (;;) {
                const int d = lx.Peek();
                if (d < 0)
                    break;
                ++lx.pos;
                if (d == '\r' || d == '\n')
                    break;
            }
            continue;
        case ')':
            TolerateSyntaxError();
            continue;
        // PostScript calculator functions use braces; elsewhere they are
        // skipped without counting.
        case '{':
        case '}':
            continue;
        case '(':
            return StringContext(lx, syntaxOnly);
        case '/':
            return NameContext(lx);
        case '[':
            return ArrayContext(lx, syntaxOnly, depth);
        case ']': {
            ObjectPtr o = NewObject(ObjectKind::Keyword);
            o->Text.assign(1, ']');
            return o;
        }
        case '<':
            if (lx.Peek() == '<') {
                ++lx.pos;
                return DictonaryOrStreamContext(lx, syntaxOnly, depth);
            }
            return HexStringContext(lx, syntaxOnly);
        case '>':
            if (lx.Peek() == '>') {
                ++lx.pos;
                ObjectPtr o = NewObject(ObjectKind::Keyword);
                o->Text.assign(">>");
                return o;
            }
            Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Reader::ReadRecursively", 862);
        default:
            return {}; // every delimiter is handled above
        }
    }
}

ObjectPtr Reader::ReadToken(Lexer& lx, bool references, bool /*syntaxOnly*/)
{
    ObjectPtr o = NewObject(ObjectKind::Keyword);
    std::string& text = o->Text;
    const std::uint8_t all =
        lx.Scan(kRegular, [&text](const unsigned char* b, const unsigned char* e) {
            text.append(reinterpret_cast<const char*>(b), static_cast<std::size_t>(e - b));
        });
    if (references && (all & kDigit)) {
        ObjID id;
        if (TryReference(lx, text, id)) {
            o->Kind = ObjectKind::Reference;
            o->ID = id;
            text.clear();
            return o;
        }
    }
    if (all & kNumberChar) {
        o->Kind = ObjectKind::Number;
    } else if (text.size() == 4 && std::memcmp(text.data(), "true", 4) == 0) {
        o->Kind = ObjectKind::Boolean;
    } else if (text.size() == 5 && std::memcmp(text.data(), "false", 5) == 0) {
        o->Kind = ObjectKind::Boolean;
    } else if (text.size() == 4 && std::memcmp(text.data(), "null", 4) == 0) {
        o->Kind = ObjectKind::Null;
        text.clear();
    }
    return o;
}

bool Reader::TryReference(Lexer& lx, const std::string& first, ObjID& id)
{
    // The number must have ended at whitespace, not at a delimiter or the end.
    if (first.empty() || !IsWhitespace(lx.Peek()))
        return false;
    const std::int64_t start = lx.pos;
    auto fail = [&] {
        lx.pos = start;
        return false;
    };
    lx.SkipWhitespace();
    std::int64_t generation = 0;
    bool any = false;
    for (int c = lx.Peek(); c >= '0' && c <= '9'; c = lx.Peek()) {
        // Held at the signed 32-bit limit, as the base library's parser does.
        generation = std::min<std::int64_t>(generation * 10 + (c - '0'), 2147483647);
        any = true;
        ++lx.pos;
    }
    if (!any || !IsTerminator(lx.Peek()))
        return fail();
    const std::int64_t beforeSpace = lx.pos;
    lx.SkipWhitespace();
    if (lx.pos == beforeSpace || lx.Peek() != 'R')
        return fail();
    ++lx.pos;
    // "12 0 R" at the very end of the data is not a reference.
    if (!IsTerminator(lx.Peek()))
        return fail();

    std::int64_t number = 0;
    constexpr std::int64_t kMax = 9223372036854775807LL;
    for (char c : first)
        number = number > (kMax - (c - '0')) / 10 ? kMax : number * 10 + (c - '0');
    id = ObjID(number, static_cast<std::uint16_t>(generation & 0xFFFF));
    return true;
}

ObjectPtr Reader::NameContext(Lexer& lx)
{
    ObjectPtr o = NewObject(ObjectKind::Name);
    std::string& text = o->Text;
    const bool escapes = minorVersion_ >= 2;
    for (;;) {
        const int c = lx.Peek();
        if (c < 0 || !(kLex.bits[c] & kRegular))
            return o;
        if (c == '#' && escapes) {
            ++lx.pos;
            const int h1 = lx.PeekAt(lx.pos);
            const int h2 = lx.PeekAt(lx.pos + 1);
            if (h1 >= 0 && h2 >= 0 && IsHexDigit(h1) && IsHexDigit(h2) && !(h1 == '0' && h2 == '0')) {
                text.push_back(static_cast<char>(HexValue(h1) * 16 + HexValue(h2)));
                lx.pos += 2;
            } else {
                // The two bytes are read again as ordinary name bytes.
                text.push_back('#');
            }
            continue;
        }
        // A run of plain name bytes inside the view (Peek made it current).
        const unsigned char* b = lx.view + (lx.pos - lx.viewPos);
        const unsigned char* e = lx.view + lx.viewLen;
        const unsigned char* q = b;
        while (q < e && (kLex.bits[*q] & kRegular) && !(escapes && *q == '#'))
            ++q;
        text.append(reinterpret_cast<const char*>(b), static_cast<std::size_t>(q - b));
        lx.pos += q - b;
    }
}

ObjectPtr Reader::StringContext(Lexer& lx, bool syntaxOnly)
{
    ObjectPtr o = NewObject(ObjectKind::String);
    std::string& text = o->Text;
    int depth = 1;
    auto put = [&](int c) {
        if (!syntaxOnly)
            text.push_back(static_cast<char>(c));
    };
    for (;;) {
        lx.Scan(kStringPlain, [&](const unsigned char* b, const unsigned char* e) {
            if (!syntaxOnly)
                text.append(reinterpret_cast<const char*>(b), static_cast<std::size_t>(e - b));
        });
        const int c = lx.Need();
        ++lx.pos;
        switch (c) {
        case '\r':
            if (lx.Peek() == '\n')
                ++lx.pos;
            put('\n');
            break;
        case '(':
            ++depth;
            put('(');
            break;
        case ')':
            if (--depth == 0)
                return o;
            put(')');
            break;
        case '\\': {
            const int e = lx.Need();
            ++lx.pos;
            switch (e) {
            case 'n': put('\n'); break;
            case 'r': put('\r'); break;
            case 't': put('\t'); break;
            case 'b': put('\b'); break;
            case 'f': put('\f'); break;
            case '(':
            case ')':
            case '\\': put(e); break;
            case '\r':
                if (lx.Peek() == '\n')
                    ++lx.pos;
                break;
            case '\n':
                break;
            default:
                if (e >= '0' && e <= '7') {
                    int value = e - '0';
                    for (int k = 0; k < 2; ++k) {
                        const int d = lx.Peek();
                        if (d < '0' || d > '7')
                            break;
                        value = value * 8 + (d - '0');
                        ++lx.pos;
                    }
                    put(value & 0xFF);
                } else {
                    // An unknown escape drops only the backslash.
                    put(e);
                }
            }
            break;
        }
        default:
            put(c);
        }
    }
}

ObjectPtr Reader::HexStringContext(Lexer& lx, bool syntaxOnly)
{
    ObjectPtr o = NewObject(ObjectKind::String);
    std::string& text = o->Text;
    auto nextDigit = [&lx] {
        for (;;) {
            const int c = lx.Need();
            ++lx.pos;
            if (!IsWhitespace(c))
                return c;
        }
    };
    for (;;) {
        const int first = nextDigit();
        if (first == '>')
            return o;
        int second = nextDigit();
        const bool last = second == '>';
        if (last)
            second = '0';
        if (!syntaxOnly) {
            if (IsHexDigit(first) && IsHexDigit(second)) {
                text.push_back(static_cast<char>(HexValue(first) * 16 + HexValue(second)));
            } else {
                // Anything else is the base library's to accept or refuse.
                const char pair[2] = {static_cast<char>(first), static_cast<char>(second)};
                text.push_back(static_cast<char>(Quelm::Str2Int(std::string(pair, 2), nullptr, 16)));
            }
        }
        if (last)
            return o;
    }
}

ObjectPtr Reader::ArrayContext(Lexer& lx, bool syntaxOnly, std::uint32_t depth)
{
    if (depth >= Quelm::GetLimits().directObjectNesting)
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Reader::ArrayContext", 560);
    ObjectPtr o = NewObject(ObjectKind::Array);
    for (;;) {
        ObjectPtr element = ReadRecursively(lx, syntaxOnly, true, depth + 1);
        if (!element)
            Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Reader::ArrayContext", 578);
        if (IsKeyword(*element, "]", 1)) {
            Recycle(std::move(element));
            return o;
        }
        o->Elements.PushBack(std::move(element));
    }
}

ObjectPtr Reader::DictonaryOrStreamContext(Lexer& lx, bool syntaxOnly, std::uint32_t depth)
{
    if (depth >= Quelm::GetLimits().directObjectNesting)
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Reader::DictonaryOrStreamContext", 262);
    ObjectPtr o = NewObject(ObjectKind::Dictionary);
    for (;;) {
        ObjectPtr key = ReadRecursively(lx, syntaxOnly, false, depth + 1);
        if (!key)
            Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Reader::DictonaryOrStreamContext", 269);
        // PostScript-style "def" in key position is skipped.
        while (IsKeyword(*key, "def", 3)) {
            TolerateSyntaxError();
            key = ReadRecursively(lx, syntaxOnly, false, depth + 1);
            if (!key)
                Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Reader::DictonaryOrStreamContext", 285);
        }
        if (IsKeyword(*key, ">>", 2)) {
            Recycle(std::move(key));
            break;
        }
        if (key->Kind == ObjectKind::Name) {
            ObjectPtr value = ReadRecursively(lx, syntaxOnly, true, depth + 1);
            if (!value)
                Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Reader::DictonaryOrStreamContext", 300);
            // A null value drops the key and keeps an earlier value.
            if (value->Kind != ObjectKind::Null)
                o->Entries.Set(std::move(key->Text), std::move(value));
            continue;
        }
        // Not a key: it and the token after it are dropped.
        TolerateSyntaxError();
        ReadRecursively(lx, syntaxOnly, false, depth + 1);
    }

    // "stream" and one whitespace byte after the dictionary make it a stream.
    std::int64_t i = lx.pos;
    while (IsWhitespace(lx.PeekAt(i)))
        ++i;
    static const char kStream[] = "stream";
    bool isStream = lx.PeekAt(i + 7) >= 0 && IsWhitespace(lx.PeekAt(i + 6));
    for (int k = 0; isStream && k < 6; ++k)
        isStream = lx.PeekAt(i + k) == kStream[k];
    if (isStream) {
        lx.pos = i + 6;
        StreamContext(lx, *o, syntaxOnly);
    }
    return o;
}

std::int64_t Reader::StreamLength(const Object& stream)
{
    ObjectPtr length = stream.Entries.Get("Length");
    if (!length)
        return 0;
    if (length->Kind == ObjectKind::Reference) {
        const ObjID id = length->ID;
        if (!document_ || tResolvingLengths.size() >= Quelm::GetLimits().referenceDepth ||
            std::find(tResolvingLengths.begin(), tResolvingLengths.end(), id) != tResolvingLengths.end())
            return 0;
        ResolvingLength guard(id);
        try {
            length = document_->GetIndirectObject(id);
        } catch (const Quelm::Errors& errors) {
            // A Length that cannot be resolved is a wrong Length: the data
            // end is then found by searching for "endstream". Running out
            // of memory on the way is no wrong Length.
            if (!IsDamagedInput(errors))
                throw;
            return 0;
        }
        if (!length)
            return 0;
    }
    std::int64_t value = 0;
    if (!length->TryToInt(value) || value < 0 || value > 2147483647)
        return 0;
    return value;
}

void Reader::StreamContext(Lexer& lx, Object& stream, bool syntaxOnly)
{
    stream.Kind = ObjectKind::Stream;
    if (syntaxOnly)
        return;
    const std::int64_t length = StreamLength(stream);
    lx.Invalidate();

    // The line end after "stream", with the variants that producers write.
    const std::int64_t p = lx.pos;
    const int u = lx.PeekAt(p);
    const int v = lx.PeekAt(p + 1);
    const int w = lx.PeekAt(p + 2);
    std::int64_t t = p;
    if (u == '\n')
        t = p + 1;
    else if (u == '\r' && v == '\n')
        t = p + 2;
    else if (u == ' ' && v == '\r' && w == '\n')
        t = p + 3;
    else if (u == ' ' && v == '\n')
        t = p + 2;
    else if (u == '\r')
        t = p + 1;

    static const char kEndStream[] = "endstream";
    auto endstreamAt = [&lx](std::int64_t x) {
        for (int k = 0; k < 9; ++k)
            if (lx.PeekAt(x + k) != kEndStream[k])
                return false;
        return true;
    };

    IO::InputStream& s = lx.s;
    const std::int64_t size = s.GetSize();
    std::int64_t dataEnd = -1;
    std::int64_t next = -1;
    if (length > 0 && t + length + 9 <= size) {
        std::int64_t q = t + length;
        for (int k = 0; k < 2; ++k) {
            const int b = lx.PeekAt(q);
            if (b != '\r' && b != '\n')
                break;
            ++q;
        }
        if (endstreamAt(q)) {
            dataEnd = t + length;
            next = q + 9;
        }
    }
    if (dataEnd < 0) {
        const std::int64_t h = s.FindString(kEndStream, t, -1, 0);
        lx.Invalidate();
        if (h < 0)
            Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::COS::Reader::StreamContext", 736);
        std::int64_t e = h;
        for (int k = 0; k < 2; ++k) {
            const int b = lx.PeekAt(e - 1);
            if (b != '\r' && b != '\n')
                break;
            --e;
        }
        dataEnd = e;
        next = h + 9;
    }
    stream.Text.clear();
    if (dataEnd > t && streamData_) {
        s.GetChars(t, dataEnd - t, stream.Text);
        lx.Invalidate();
    }
    lx.pos = next;
}

} // namespace Zorvane::Folian::COS
