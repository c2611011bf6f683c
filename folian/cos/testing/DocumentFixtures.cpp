/*
 * Builds small PDF files with matching offsets, opens them as documents, and provides a recording
 * security handler and two replacement stream decoders. PdfText appends to one string; Obj and
 * ObjStm note where each object lies, and XRef and XRefStream turn those notes into rows, so a
 * table has to be written after the objects it lists. The table's own offset is kept for
 * StartXRef. Each decoder registers itself when constructed and puts the previous one back when
 * destroyed, so nested decoders must go in reverse order.
 */
#include "folian/cos/testing/DocumentFixtures.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "folian/ErrorCodes.h"
#include "folian/cos/Object.h"
#include "folian/cos/SecurityHandler.h"
#include "folian/cos/StringBuffer.h"
#include "folian/cos/testing/ObjectDump.h"

namespace Zorvane::Folian::COS::Testing {

namespace {

struct OwnedBytes {
    std::string Bytes;
};

// Bases are constructed in the order listed, so Bytes already exists when ConstStringBuffer is
// given its address. Swapping the two bases would hand over a string not yet constructed.
class OwningBuffer : private OwnedBytes, public IO::ConstStringBuffer {
public:
    explicit OwningBuffer(std::string bytes) : OwnedBytes{std::move(bytes)}, IO::ConstStringBuffer(&Bytes) {}
};

} // namespace

PdfText::PdfText(std::string header) : text_(std::move(header)) {}

PdfText& PdfText::Raw(const std::string& text)
{
    text_ += text;
    return *this;
}

PdfText& PdfText::Obj(std::int64_t number, const std::string& body, int generation)
{
    // The offset is taken before the text grows. Writing a number again replaces its entry, so
    // later tables point at the newest copy.
    offsets_[number] = {Size(), generation};
    text_ += std::to_string(number) + " " + std::to_string(generation) + " obj\n" + body + "\nendobj\n";
    return *this;
}

// Length counts the data alone, not the newline put before endstream: "abc" gives 3.
PdfText& PdfText::Stream(std::int64_t number, const std::string& entries, const std::string& data, int generation)
{
    return Obj(number,
               "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream",
               generation);
}

// The header lists pairs of number and offset, the offsets counted from First. Objects 1 "null"
// and 2 "true" give the header "1 0 2 5 ", with N 2 and First 8, as "null" and its newline take 5
// bytes.
PdfText& PdfText::ObjStm(std::int64_t number, const std::vector<std::pair<std::int64_t, std::string>>& objects,
                         const std::string& extraEntries)
{
    std::string header, bodies;
    std::uint32_t index = 0;
    for (const auto& [n, body] : objects) {
        header += std::to_string(n) + " " + std::to_string(bodies.size()) + " ";
        bodies += body + "\n";
        compressed_[n] = {number, index++};
    }
    return Stream(number,
                  "/Type /ObjStm /N " + std::to_string(objects.size()) + " /First " + std::to_string(header.size()) +
                      (extraEntries.empty() ? "" : " " + extraEntries),
                  header + bodies);
}

// Objects inside object streams get free rows here unless also written by Obj. With numbers {3}
// the table still runs from 0 to 3, with 1 and 2 free. A number never written by Obj makes at()
// throw std::out_of_range.
PdfText& PdfText::XRef(const std::vector<std::int64_t>& numbers)
{
    std::map<std::int64_t, std::pair<std::int64_t, int>> rows;
    if (numbers.empty())
        rows = offsets_;
    for (std::int64_t n : numbers)
        rows[n] = offsets_.at(n);
    const std::int64_t highest = rows.empty() ? 0 : rows.rbegin()->first;
    lastXRef_ = Size();
    text_ += "xref\n0 " + std::to_string(highest + 1) + "\n" + Row(0, 65535, 'f');
    for (std::int64_t n = 1; n <= highest; ++n) {
        const auto it = rows.find(n);
        text_ += it == rows.end() ? Row(0, 0, 'f') : Row(it->second.first, it->second.second, 'n');
    }
    return *this;
}

PdfText& PdfText::Trailer(const std::string& entries) { return Raw("trailer\n<< " + entries + " >>\n"); }

PdfText& PdfText::StartXRef(std::int64_t offset) { return Raw("startxref\n" + std::to_string(offset) + "\n%%EOF\n"); }

// Before any table is written this puts -1 into the file.
PdfText& PdfText::StartXRef() { return StartXRef(lastXRef_); }

PdfText& PdfText::XRefStream(std::int64_t number, const std::string& extraEntries)
{
    // The stream lists itself, so its offset is needed before it is written. Stream appends at
    // exactly this position, which keeps the row true.
    const std::int64_t at = Size();
    std::int64_t highest = number;
    if (!offsets_.empty())
        highest = std::max(highest, offsets_.rbegin()->first);
    if (!compressed_.empty())
        highest = std::max(highest, compressed_.rbegin()->first);
    const std::vector<int> widths{1, 4, 2};
    std::string rows = StreamRow(widths, {0, 0, 65535});
    for (std::int64_t n = 1; n <= highest; ++n) {
        // Its own number comes first, as offsets_ has no entry for it yet or only an older one.
        // After that a compressed entry wins over a plain one, whichever was written last.
        if (n == number) {
            rows += StreamRow(widths, {1, static_cast<std::uint64_t>(at), 0});
        } else if (const auto c = compressed_.find(n); c != compressed_.end()) {
            rows += StreamRow(widths, {2, static_cast<std::uint64_t>(c->second.first), c->second.second});
        } else if (const auto o = offsets_.find(n); o != offsets_.end()) {
            // Type 1 rows hold offset and generation, type 2 rows the object stream's number and
            // the index in it. Offset 300 with generation 0 becomes the bytes 01 00 00 01 2C 00
            // 00.
            rows += StreamRow(widths, {1, static_cast<std::uint64_t>(o->second.first),
                                       static_cast<std::uint64_t>(o->second.second)});
        } else {
            rows += StreamRow(widths, {0, 0, 0});
        }
    }
    Stream(number,
           "/Type /XRef /Size " + std::to_string(highest + 1) + " /W [1 4 2]" +
               (extraEntries.empty() ? "" : " " + extraEntries),
           rows);
    lastXRef_ = at;
    return *this;
}

// Throws std::out_of_range for a number that Obj has not written, compressed objects included.
std::int64_t PdfText::Offset(std::int64_t number) const { return offsets_.at(number).first; }

// The space before the newline brings the row to its fixed 20 bytes; offset 17 gives "0000000017
// 00000 n" and these two.
std::string PdfText::Row(std::int64_t offset, int generation, char kind)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%010lld %05d %c \n", static_cast<long long>(offset), generation, kind);
    return buffer;
}

// High byte first: 258 in width 2 gives 01 02. Bytes beyond the eighth are written as zero, since
// shifting a 64-bit value by 64 or more is undefined. A value too big for its width loses its high
// bytes. There must be a field for each width.
std::string PdfText::StreamRow(const std::vector<int>& widths, const std::vector<std::uint64_t>& fields)
{
    std::string row;
    for (std::size_t f = 0; f < widths.size(); ++f)
        for (int k = widths[f] - 1; k >= 0; --k)
            row.push_back(k >= 8 ? '\0' : static_cast<char>((fields[f] >> (8 * k)) & 0xFF));
    return row;
}

IO::StreamPtr MakeStream(std::string bytes) { return std::make_shared<OwningBuffer>(std::move(bytes)); }

std::unique_ptr<Document> OpenDocument(const std::string& bytes, std::shared_ptr<SecurityHandler> handler,
                                       Document::Options options)
{
    return std::make_unique<Document>(MakeStream(bytes), std::move(handler), nullptr, options);
}

std::string DumpObject(Document& document, const ObjID& id) { return Dump(document.ReadIndirectObjectByID(id)); }

std::string Xor(std::string bytes, char k)
{
    for (char& c : bytes)
        c = static_cast<char>(c ^ k);
    return bytes;
}

std::string Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out = "<";
    for (char ch : bytes) {
        // A plain char may be negative, and its shifted value would then index outside kDigits.
        const auto c = static_cast<unsigned char>(ch);
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out + ">";
}

void FakeSecurityHandler::OnDocumentOpen(const Object& encrypt, int minorVersion, const std::string& firstID,
                                         const std::string& secondID, std::uint8_t v)
{
    Encrypt = Dump(encrypt);
    MinorVersion = minorVersion;
    FirstID = firstID;
    SecondID = secondID;
    V = v;
    // Raised last, so that a test can check what was received even when the password is refused.
    if (RefusePassword)
        Raise(ERR_PDF_WRONG_PASSWORD, "Zorvane::Folian::COS::Testing::FakeSecurityHandler::OnDocumentOpen", 1);
}

// Makes the key show which filter was asked for: CFM V2 gives "key-V2", a filter without CFM
// "key-none".
void FakeSecurityHandler::GetEncryptionKey(const Object& cryptFilter, std::string& key) const
{
    ++KeyRequests;
    const ObjectPtr cfm = cryptFilter.Entries.Get("CFM");
    key = "key-" + (cfm ? cfm->Text : std::string("none"));
}

void FakeSecurityHandler::Decrypt(const Object&, Object& object, const ObjID&) { object.Text = "none:" + object.Text; }

void FakeSecurityHandler::DecryptData(std::string& data, const ObjID& id, const std::string& key, int method) const
{
    // Logged before the data is moved from, so the call keeps the bytes as given.
    Calls.push_back(Call{id, key, method, data});
    data = Xor(std::move(data), method == 0 ? 1 : 2);
}

ReverseDecoder::ReverseDecoder() : previous_(RegisterStreamDecoder(this)) {}

ReverseDecoder::~ReverseDecoder() { RegisterStreamDecoder(previous_); }

bool ReverseDecoder::DecodeStream(Object& stream, ObjectSource*) const
{
    const ObjectPtr filter = stream.Entries.Get("Filter");
    if (stream.Text.empty() || !filter)
        return false;
    // A filter array is no name, so it raises too, even if it holds only Reverse.
    if (!filter->IsName() || filter->Text != "Reverse")
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Testing::ReverseDecoder::DecodeStream", 1);
    std::reverse(stream.Text.begin(), stream.Text.end());
    // With Filter gone, a second call on the same object returns false and does not reverse the
    // data back.
    stream.Entries.Erase("Filter");
    stream.Entries.Erase("DecodeParms");
    stream.Entries.Erase("DecodeParams");
    ++Decoded;
    return true;
}

FailingDecoder::FailingDecoder(std::string code) : code_(std::move(code)), previous_(RegisterStreamDecoder(this)) {}

FailingDecoder::~FailingDecoder() { RegisterStreamDecoder(previous_); }

bool FailingDecoder::DecodeStream(Object& stream, ObjectSource*) const
{
    // Empty data does not spare a stream here, unlike in ReverseDecoder; only a missing Filter
    // does.
    if (!stream.Entries.Get("Filter"))
        return false;
    if (code_.empty())
        throw std::bad_alloc();
    Quelm::Raise(Quelm::ErrorData(code_), "Zorvane::Folian::COS::Testing::FailingDecoder::DecodeStream", 1);
}

} // namespace Zorvane::Folian::COS::Testing
