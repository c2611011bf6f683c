#include "vexel/writer/dwg/reader/DxfReader.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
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

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The groups of the text, one code line and one value line each; a value
// stays valid until the next group is read. From a file the text passes
// through a buffer of kChunk bytes, so a page is never held whole.
class GroupStream {
public:
    static constexpr std::size_t kChunk = std::size_t(1) << 20;

    explicit GroupStream(std::string_view text) : view_(text) {}
    GroupStream(int fd, std::uint64_t limit) : fd_(fd), limit_(limit) {}

    bool Next(int& code, std::string_view& value)
    {
        std::string_view codeLine;
        if (!Line(codeLine))
            return false;
        codeLine = Trim(codeLine);
        const auto result = std::from_chars(codeLine.data(), codeLine.data() + codeLine.size(), code);
        if (codeLine.empty() || result.ec != std::errc() || result.ptr != codeLine.data() + codeLine.size() ||
            code < 0 || code > 1071)
            Fail(kCannotRead, "bad group code at line " + std::to_string(line_));
        if (!Line(value))
            Fail(kCannotRead, "truncated group at line " + std::to_string(line_));
        if (!value.empty() && value.back() == '\r')
            value.remove_suffix(1);
        return true;
    }
    std::size_t LineNumber() const { return line_; }

private:
    bool Line(std::string_view& out)
    {
        for (;;) {
            const std::size_t end = view_.find('\n', position_);
            if (end != std::string_view::npos) {
                out = view_.substr(position_, end - position_);
                position_ = end + 1;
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
        const std::size_t rest = view_.size() - position_;
        if (rest >= kChunk)
            Fail(kLimitPassed, "a line longer than " + std::to_string(kChunk) + " bytes");
        buffer_.erase(0, position_);
        position_ = 0;
        const std::size_t kept = buffer_.size();
        buffer_.resize(kept + kChunk);
        ssize_t n;
        do
            n = ::read(fd_, buffer_.data() + kept, kChunk);
        while (n < 0 && errno == EINTR);
        if (n < 0)
            Fail(kCannotRead, "cannot read the DXF");
        buffer_.resize(kept + static_cast<std::size_t>(n));
        view_ = buffer_;
        read_ += static_cast<std::uint64_t>(n);
        if (read_ > limit_)
            Fail(kLimitPassed, "the DXF is larger than " + std::to_string(limit_) + " bytes");
        ended_ = n == 0;
        return n > 0;
    }

    std::string_view view_;
    std::string buffer_;
    int fd_ = -1;
    std::uint64_t limit_ = 0, read_ = 0;
    bool ended_ = false;
    std::size_t position_ = 0;
    std::size_t line_ = 0;
};

double ParseReal(std::string_view text)
{
    text = Trim(text);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
        Fail(kCannotRead, "bad number \"" + std::string(text.substr(0, 40)) + "\"");
    return value;
}

long long ParseInt(std::string_view text)
{
    text = Trim(text);
    long long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
        Fail(kCannotRead, "bad integer \"" + std::string(text.substr(0, 40)) + "\"");
    return value;
}

std::uint64_t ParseHandle(std::string_view text)
{
    text = Trim(text);
    std::uint64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || text.size() > 15 || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        value == 0)
        Fail(kCannotRead, "bad handle \"" + std::string(text.substr(0, 40)) + "\"");
    return value;
}

[[noreturn]] void Outside(const std::string& what) { Fail(kOutsideSubset, what); }

class Reader {
public:
    explicit Reader(GroupStream& groups) : groups_(groups) {}

    // Room for what a page of this size about holds (entities of the
    // writers take 100 bytes and more), so that the lists grow once.
    void Reserve(std::size_t bytes)
    {
        drawing_.entities.reserve(bytes / 128);
        drawing_.points.reserve(bytes / 32);
    }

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
            if (!(code_ == 0 && value_ == "ENDSEC"))
                Fail(kCannotRead, "section " + name + " not closed");
            Advance();
        }
        if (!(code_ == 0 && value_ == "EOF") || !end_ && groups_.Next(code_, value_))
            Fail(kCannotRead, "no EOF where expected (line " + std::to_string(groups_.LineNumber()) + ")");
        for (const char* needed : {"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"})
            if (!seen.count(needed))
                Fail(kCannotRead, std::string("no section ") + needed);
        Check();
        return std::move(drawing_);
    }

private:
    void Advance()
    {
        if (!groups_.Next(code_, value_)) {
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
            while (code_ != 9 && code_ != 0 && code_ >= 0) {
                variable.second.push_back({code_, std::string(value_)});
                Advance();
            }
            drawing_.header.push_back(std::move(variable));
        }
        const auto* version = drawing_.Variable("$ACADVER");
        if (!version || version->size() != 1)
            Fail(kCannotRead, "no $ACADVER");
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

    Record ReadRecord()
    {
        Record record{std::string(value_), {}};
        Advance();
        while (code_ != 0 && code_ >= 0) {
            if (record.groups.size() >= 100000)
                Fail(kLimitPassed, "record of more than 100000 groups");
            record.groups.push_back({code_, std::string(value_)});
            Advance();
        }
        return record;
    }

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
            Record head = ReadRecord();
            Drawing::Table table;
            table.name = head.Text(2);
            table.handle = head.Handle(5);
            static const std::set<std::string> kTables{"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW",
                                                       "UCS", "APPID", "DIMSTYLE", "BLOCK_RECORD"};
            if (!kTables.count(table.name) || table.handle == 0 || drawing_.FindTable(table.name))
                Outside("table " + table.name);
            if (table.name == "DIMSTYLE")
                dimstyleHead_ = head;
            while (code_ == 0 && value_ != "ENDTAB") {
                if (value_ != table.name)
                    Outside("entry " + std::string(value_) + " in table " + table.name);
                TableEntry entry;
                entry.record = ReadRecord();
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

    std::uint32_t LayerIndex(std::string_view name)
    {
        for (std::size_t i = 0; i < drawing_.layers.size(); ++i)
            if (drawing_.layers[i] == name)
                return static_cast<std::uint32_t>(i);
        if (name.empty() || name.size() > 255)
            Fail(kCannotRead, "bad layer name");
        drawing_.layers.emplace_back(name);
        return static_cast<std::uint32_t>(drawing_.layers.size() - 1);
    }

    void AddPoint(double x, double y)
    {
        if (drawing_.points.size() >= std::numeric_limits<std::uint32_t>::max() - 2)
            Fail(kLimitPassed, "too many points");
        drawing_.points.push_back(x);
        drawing_.points.push_back(y);
    }

    void ReadEntities()
    {
        while (code_ == 0 && value_ != "ENDSEC") {
            Entity e;
            if (value_ == "MTEXT")
                e.kind = EntityKind::MText;
            else if (value_ == "LWPOLYLINE")
                e.kind = EntityKind::LwPolyline;
            else if (value_ == "HATCH")
                e.kind = EntityKind::Hatch;
            else
                Outside("entity " + std::string(value_));
            const std::string type(value_);
            Advance();
            std::int64_t trueColor = -1;
            bool hasLayer = false;
            long long declared = -1, edgesLeft = 0, pathsLeft = 0;
            e.first = static_cast<std::uint32_t>(e.kind == EntityKind::MText ? drawing_.texts.size()
                                                                              : drawing_.points.size() / 2);
            std::string text;
            double pendingX = 0;
            int stage = 0;  // HATCH: 0 head, 1 in paths, 2 after paths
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
                default:
                    if (e.kind == EntityKind::MText)
                        MTextGroup(e, v, text);
                    else if (e.kind == EntityKind::LwPolyline)
                        PolylineGroup(e, v, declared, pendingX);
                    else
                        HatchGroup(e, v, stage, pathsLeft, edgesLeft, pendingX);
                }
                Advance();
            }
            if (e.handle == 0 || !hasLayer)
                Fail(kCannotRead, type + " without handle or layer");
            if (e.kind == EntityKind::MText) {
                if (drawing_.texts.size() + text.size() > std::numeric_limits<std::uint32_t>::max())
                    Fail(kLimitPassed, "too much text");
                e.first = static_cast<std::uint32_t>(drawing_.texts.size());
                e.count = static_cast<std::uint32_t>(text.size());
                drawing_.texts += text;
            } else {
                e.count = static_cast<std::uint32_t>(drawing_.points.size() / 2 - e.first);
                if (e.kind == EntityKind::LwPolyline && (declared < 0 || declared != e.count || e.count < 2 ||
                                                         declared > 32767 * 1000))
                    Fail(kCannotRead, "polyline vertices do not match their count");
                if (e.kind == EntityKind::Hatch && (stage != 2 || edgesLeft != 0 || pathsLeft != 0))
                    Fail(kCannotRead, "hatch boundary incomplete");
            }
            // A fill by block with a true colour keeps its colour.
            if (e.kind == EntityKind::Hatch && e.color == 0 && trueColor >= 0)
                e.color = static_cast<std::int16_t>(GetNearestACI(static_cast<std::uint32_t>(trueColor)));
            drawing_.entities.push_back(e);
        }
    }

    void MTextGroup(Entity& e, std::string_view v, std::string& text)
    {
        switch (code_) {
        case 10: e.x = ParseReal(v); break;
        case 20: e.y = ParseReal(v); break;
        case 30:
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
        case 3:
        case 1:
            if (text.size() + v.size() > 65000)
                Fail(kLimitPassed, "MTEXT text longer than 65000 bytes");
            text += v;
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
            if (declared >= 0 && drawing_.points.size() / 2 - e.first >= static_cast<unsigned long long>(declared))
                Fail(kCannotRead, "more vertices than declared");
            pendingX = ParseReal(v);
            e.count = 1;
            break;
        case 20:
            if (e.count != 1)
                Fail(kCannotRead, "y without x");
            AddPoint(pendingX, ParseReal(v));
            e.count = 0;
            break;
        default:
            Outside("LWPOLYLINE group " + std::to_string(code_));
        }
    }

    // The solid fill of the writers: one or more paths of line edges.
    void HatchGroup(Entity& e, std::string_view v, int& stage, long long& pathsLeft, long long& edgesLeft,
                    double& pendingX)
    {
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
                if (edgesLeft != 0 || pathsLeft <= 0)
                    Fail(kCannotRead, "hatch path out of place");
                expect("1");
                --pathsLeft;
                return;
            case 93:
                edgesLeft = ParseInt(v);
                if (edgesLeft < 1 || edgesLeft > 10000000)
                    Outside("hatch edges");
                if (e.pathCount == 0)
                    e.pathFirst = static_cast<std::uint32_t>(drawing_.paths.size());
                ++e.pathCount;
                drawing_.paths.push_back(static_cast<std::uint32_t>(edgesLeft));
                return;
            case 72:
                if (edgesLeft <= 0)
                    Fail(kCannotRead, "edge out of place");
                expect("1");
                edgeStep_ = 0;
                return;
            case 10: case 20: case 11: case 21: {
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
                if (pathsLeft == 0)
                    stage = 2;
                return;
            default:
                Outside("HATCH group " + std::to_string(code_));
            }
        }
        switch (code_) {
        case 75: expect("0"); return;
        case 76: expect("1"); return;
        case 98: expect("0"); return;
        default:
            Outside("HATCH group " + std::to_string(code_));
        }
    }

    void Check()
    {
        for (const char* name : {"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW", "UCS", "APPID", "DIMSTYLE", "BLOCK_RECORD"})
            if (!drawing_.FindTable(name))
                Fail(kCannotRead, std::string("no table ") + name);
    }

    std::vector<Record> classes_;
    Record dimstyleHead_;
    GroupStream& groups_;
    Drawing drawing_;
    int code_ = -1;
    std::string_view value_;
    bool end_ = false;
    int edgeStep_ = 0;
};

} // namespace

void Fail(int code, const std::string& message) { throw Teigha::Failure(code, Widen(message)); }

Drawing ReadDxf(const std::string& text)
{
    GroupStream groups(text);
    Reader reader(groups);
    reader.Reserve(text.size());
    return reader.Read();
}

Drawing ReadDxfFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        Fail(kCannotRead, "cannot open the DXF");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        Fail(kCannotRead, "the DXF is no regular file");
    const std::uint64_t limit = Quelm::GetLimits().dxfPageBytes;
    if (static_cast<std::uint64_t>(info.st_size) > limit)
        Fail(kLimitPassed, "the DXF is larger than " + std::to_string(limit) + " bytes");
    GroupStream groups(fd, limit);
    Reader reader(groups);
    reader.Reserve(static_cast<std::size_t>(info.st_size));
    return reader.Read();
}

} // namespace Zorvane::Vexel::Dwg
