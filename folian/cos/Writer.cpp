/*
 * Turns an object tree into PDF tokens and puts them on a stream. Write starts WriteRecursively,
 * which walks the tree and collects the text in out_; names and dictionary keys go through
 * WriteName. Flush moves out_ to the stream at pos_ and advances pos_, while stream data bypass
 * out_ and are put directly. The paths that raise an error for a bad object flush first, so the
 * finished tokens before it are kept and pos_ ends behind them.
 */
#include "folian/cos/Writer.h"

#include <charconv>
#include <new>

#include "folian/ErrorCodes.h"
#include "folian/cos/CharClass.h"
#include "quelm/Format.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS {

namespace {

// Bytes assembled beyond this go to the stream before the object is done.
constexpr std::size_t kFlushSize = 1 << 16;

// A 64-bit value needs at most 20 characters with its sign, so the buffer suffices and ec is not
// looked at.
void AppendDecimal(std::string& out, long long value)
{
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

// Drops what a failed write assembled but did not hand to the stream.
struct DiscardPending {
    explicit DiscardPending(std::string& out) : out_(out) {}
    ~DiscardPending() { out_.clear(); }
    DiscardPending(const DiscardPending&) = delete;
    DiscardPending& operator=(const DiscardPending&) = delete;
    std::string& out_;
};

} // namespace

Writer::Writer(IO::StreamPtr stream, int minorVersion) : stream_(std::move(stream)), minorVersion_(minorVersion)
{
    // The function name and number given to Raise are literals that Writer_test.cpp compares; keep
    // them when the code around them moves.
    if (!stream_)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::Writer::Writer", 29);
    pos_ = stream_->GetSize();
}

Writer::~Writer() = default;

void Writer::SetStreamPos(std::int64_t position)
{
    if (position < 0)
        Raise(ERR_OUT_OF_RANGE, "Zorvane::Folian::COS::Writer::SetStreamPos", 52);
    pos_ = position;
}

void Writer::Write(const Object& object)
{
    try {
        // Lives inside the try block, so unwinding empties out_ before a handler runs. Otherwise
        // the leftovers, perhaps half a token, would begin the next Write.
        DiscardPending discard(out_);
        WriteRecursively(object, 0);
        Flush();
    } catch (const Quelm::Errors&) {
        // Passes the error on unchanged; without this handler the last one would turn it into
        // ERR_UNKNOWN.
        throw;
    } catch (const std::bad_alloc&) {
        Raise(ERR_NOT_ENOUGH_MEMORY, "Zorvane::Folian::COS::Writer::Write", 70);
    } catch (...) {
        Raise(ERR_UNKNOWN, "Zorvane::Folian::COS::Writer::Write", 74);
    }
}

// pos_ moves only after PutChars has returned, so when that throws, the position still is behind
// the last piece that was put.
void Writer::Flush()
{
    if (out_.empty())
        return;
    stream_->PutChars(pos_, out_.data(), static_cast<std::int64_t>(out_.size()));
    pos_ += static_cast<std::int64_t>(out_.size());
    out_.clear();
}

void Writer::WriteName(const std::string& name)
{
    static const char kHex[] = "0123456789abcdef";
    // Marks where the name begins, so that a bad byte can take back the whole token, solidus
    // included, before the flush.
    const std::size_t start = out_.size();
    out_.push_back('/');
    for (char ch : name) {
        // A signed char of 0x80 or more would be negative and give a wrong index into kHex.
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0) {
            // Only whole tokens reach the stream.
            out_.resize(start);
            Flush();
            Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Writer::WriteRecursively", 166);
        }
        // From PDF 1.2 on the byte becomes # and two hex digits: the solidus in "a/b" is 0x2f,
        // which gives "/a#2fb ". Below that there is no escape, so the name cannot be written.
        if (IsTerminator(c)) {
            if (minorVersion_ < 2) {
                out_.resize(start);
                Flush();
                Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Writer::WriteRecursively", 178);
            }
            out_.push_back('#');
            out_.push_back(kHex[c >> 4]);
            out_.push_back(kHex[c & 15]);
        } else if (c == '#' && minorVersion_ >= 2) {
            // Else the reader would take it for the start of an escape.
            out_.append("#23");
        } else {
            out_.push_back(static_cast<char>(c));
        }
    }
    out_.push_back(' ');
}

// depth is the number of containers around the object, 0 for the one given to Write.
void Writer::WriteRecursively(const Object& object, std::uint32_t depth)
{
    // Checked between tokens, so a flush here does not split one. A single long string can still
    // grow out_ beyond kFlushSize.
    if (out_.size() >= kFlushSize)
        Flush();
    switch (object.Kind) {
    case ObjectKind::Keyword:
    case ObjectKind::Boolean:
    case ObjectKind::Number:
        out_.append(object.Text);
        out_.push_back(' ');
        return;
    case ObjectKind::Reference:
        AppendDecimal(out_, object.ID.Number);
        out_.push_back(' ');
        AppendDecimal(out_, object.ID.Generation);
        out_.append(" R ");
        return;
    case ObjectKind::String:
        // Parentheses are escaped even when balanced, which spares counting them. A raw CR must
        // not stay, since PDF readers take an unescaped line end in a string as LF.
        out_.push_back('(');
        for (char c : object.Text) {
            switch (c) {
            case '\\': out_.append("\\\\"); break;
            case '(': out_.append("\\("); break;
            case ')': out_.append("\\)"); break;
            case '\r': out_.append("\\r"); break;
            case '\n': out_.append("\\n"); break;
            default: out_.push_back(c);
            }
        }
        out_.append(") ");
        return;
    case ObjectKind::Name:
        WriteName(object.Text);
        return;
    case ObjectKind::Null:
        out_.append("null ");
        return;
    case ObjectKind::Array:
    case ObjectKind::Dictionary:
    case ObjectKind::Stream:
        break;
    default:
        Flush();
        Raise(ERR_INCONSISTENCY, "Zorvane::Folian::COS::Writer::WriteRecursively", 322,
              ToWString(static_cast<int>(object.Kind)));
    }

    // Objects read from a file are bounded by the reader; this guards those
    // built in memory.
    if (depth >= Quelm::GetLimits().directObjectNesting) {
        // With a limit of n, containers at depths 0 to n - 1 pass and one at depth n raises.
        // Scalars have returned above and may sit one level deeper.
        Flush();
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Writer::WriteRecursively", 140);
    }
    if (object.Kind == ObjectKind::Array) {
        out_.append("[ ");
        // An empty pointer is written as null rather than skipped, so the elements behind it keep
        // their index.
        for (const ObjectPtr& element : object.Elements) {
            if (element)
                WriteRecursively(*element, depth + 1);
            else
                out_.append("null ");
        }
        out_.append("] ");
        return;
    }
    out_.append("<< ");
    if (object.Kind == ObjectKind::Dictionary) {
        for (const Dictionary::Entry& entry : object.Entries) {
            // Unlike in an array, an empty pointer is an error here. It is tested before the key
            // is written, so no key is left without a value.
            if (!entry.Value) {
                Flush();
                Raise(ERR_INCONSISTENCY, "Zorvane::Folian::COS::Writer::WriteRecursively", 232);
            }
            if (entry.Value->Kind == ObjectKind::Null)
                continue;
            WriteName(entry.Key);
            WriteRecursively(*entry.Value, depth + 1);
        }
        out_.append(">> ");
        return;
    }
    // A stream's Length is always its data length; the dictionary's own
    // value is never written.
    out_.append("/Length ");
    AppendDecimal(out_, static_cast<long long>(object.Text.size()));
    out_.push_back(' ');
    for (const Dictionary::Entry& entry : object.Entries) {
        // Tested before the value, so a Length entry with an empty pointer is skipped too and does
        // not raise.
        if (entry.Key == "Length")
            continue;
        if (!entry.Value) {
            Flush();
            Raise(ERR_INCONSISTENCY, "Zorvane::Folian::COS::Writer::WriteRecursively", 294);
        }
        if (entry.Value->Kind == ObjectKind::Null)
            continue;
        WriteName(entry.Key);
        WriteRecursively(*entry.Value, depth + 1);
    }
    out_.append(">> stream\n");
    // The data goes to the stream as it is, without a copy.
    Flush();
    // The flush has moved pos_ behind the dictionary, so the data land right after "stream\n".
    // Without it they would take the place of the pending text.
    if (!object.Text.empty()) {
        stream_->PutChars(pos_, object.Text.data(), static_cast<std::int64_t>(object.Text.size()));
        pos_ += static_cast<std::int64_t>(object.Text.size());
    }
    // This line feed is not counted in Length: for "xyz" the Length is 3, though four bytes stand
    // between "stream\n" and "endstream".
    out_.append("\nendstream ");
}

} // namespace Zorvane::Folian::COS
