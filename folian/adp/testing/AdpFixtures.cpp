/*
 * Builds small PDF files in memory for tests, opens them as typed documents and reaches into a
 * document's private state. StreamsFile and OpenWith both write a catalog as object 1 and an empty
 * page tree as object 2, so a test's own objects start at 3. OpenWith passes its text on to
 * OpenTyped, while StreamsFile returns the text for the caller to open. The probe functions at the
 * end read or extend the undo, redo, record and look lists directly, bypassing the document's own
 * operations.
 */
#include "folian/adp/testing/AdpFixtures.h"

#include "folian/cos/Document.h"
#include "folian/cos/Object.h"
#include "folian/cos/Reader.h"
#include "folian/cos/testing/DocumentFixtures.h"

namespace Zorvane::Folian::ADP::Testing {

std::unique_ptr<Document> OpenTyped(const std::string& bytes, std::shared_ptr<COS::SecurityHandler> handler)
{
    return std::make_unique<Document>(COS::Testing::MakeStream(bytes), std::move(handler), nullptr);
}

std::string StreamsFile(int streams, const std::string& streamEntries, int dictionaries,
                        const std::string& trailerEntries)
{
    COS::Testing::PdfText t("%PDF-1.5\n");
    t.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    t.Obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    // One counter runs through both loops, so after them it is one past the highest number used,
    // which is what Size must hold. Two streams and one dictionary take 3, 4 and 5, and Size
    // becomes 6.
    std::int64_t n = 3;
    for (int i = 0; i < streams; ++i, ++n)
        t.Stream(n, streamEntries, "data " + std::to_string(n));
    for (int i = 0; i < dictionaries; ++i, ++n)
        t.Obj(n, "<< /N " + std::to_string(n) + " >>");
    t.XRef().Trailer("/Size " + std::to_string(n) + " /Root 1 0 R " + trailerEntries).StartXRef();
    return t.Text();
}

COS::ObjectPtr Ref(std::int64_t number, int generation)
{
    // The generation must lie in 0 to 65535; the cast wraps larger values, so 65536 would become
    // 0.
    return COS::MakeReference(COS::ObjID(number, static_cast<std::uint16_t>(generation)));
}

COS::ObjectPtr Parse(const std::string& text)
{
    // The reader takes "n g R" at the very end of its data for no
    // reference: the text ends in a newline, as an object in a file does.
    COS::Reader reader(COS::Testing::MakeStream(text + "\n"), nullptr, 7, false);
    return reader.Read(false, true);
}

std::unique_ptr<Document> OpenWith(const std::vector<std::pair<std::int64_t, std::string>>& objects,
                                   const std::string& trailerEntries)
{
    COS::Testing::PdfText t("%PDF-1.7\n");
    t.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    t.Obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    std::int64_t size = 3;
    for (const auto& [number, body] : objects) {
        // "stream:data", "stream{entries}:data" or "streamdict:entries|data"
        // for a stream dictionary with entries.
        if (body.rfind("streamdict:", 0) == 0) {
            // The prefix is 11 characters long and the first bar ends the entries, so the entries
            // cannot contain a bar themselves. "streamdict:/N 1|abc" gives the entries "/N 1" and
            // the data "abc".
            const std::size_t bar = body.find('|');
            t.Stream(number, body.substr(11, bar - 11), body.substr(bar + 1));
        } else if (body.rfind("stream:", 0) == 0)
            t.Stream(number, "", body.substr(7));
        else if (body.rfind("stream{", 0) == 0 && body.find("}:") != std::string::npos)
            t.Stream(number, body.substr(7, body.find("}:") - 7), body.substr(body.find("}:") + 2));
        else
            t.Obj(number, body);
        // Objects may come in any order and with gaps, so Size follows the highest number and not
        // the count: a single object 10 gives 11.
        size = std::max(size, number + 1);
    }
    t.XRef().Trailer("/Size " + std::to_string(size) + " /Root 1 0 R " + trailerEntries).StartXRef();
    return OpenTyped(t.Text());
}

// Shared by all instances; a lifetime check compares it before and after the step it tests.
int CountingStream::live = 0;

bool CountingStream::Accepts(Document*, const COS::Object& object)
{
    return object.IsStream();
}

Scalar::Scalar(Document* document, const COS::ObjectPtr& object) : CommonProperties(Kind::Value, document, object)
{
    if (object->IsStream() || object->IsDictionary() || object->IsArray())
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::Testing::Scalar::Scalar", 1);
    // Holds a copy, so replacing the source object's text later does not change this value.
    // SaveSerialize copies again for the same reason, towards its caller.
    value = std::make_shared<COS::Object>(*object);
}

COS::ObjectPtr Scalar::SaveSerialize() const
{
    return std::make_shared<COS::Object>(*value);
}

// Must refuse the same three kinds as the constructor, or a factory would accept an object whose
// construction then raises.
bool Scalar::Accepts(Document*, const COS::Object& object)
{
    return !object.IsStream() && !object.IsDictionary() && !object.IsArray();
}

} // namespace Zorvane::Folian::ADP::Testing

namespace Zorvane::Folian::ADP {

// Adds a step to both the typed document and its file document, which keeps the two undo lists in
// step with each other.
void DocumentProbe::OpenUndoStep(Document& document)
{
    document.undoSteps_.push_back(std::make_unique<Document::UndoStep>());
    document.file_->UndoSteps().emplace_back();
}

// Needs an open undo step, since back() on an empty list is undefined. The entries are returned as
// a copy, so later changes to the step do not show in it.
std::vector<Document::UndoEntry> DocumentProbe::NewestStepEntries(Document& document)
{
    return document.undoSteps_.back()->Entries;
}

// Also needs an open step. The reference is to the step's own store and is valid only as long as
// that step exists.
COS::TempStore& DocumentProbe::NewestStepStore(Document& document)
{
    return document.undoSteps_.back()->Store;
}

COS::TempStore& DocumentProbe::SwapStore(Document& document)
{
    return document.swapStore_;
}

std::size_t DocumentProbe::BuiltRecords(Document& document)
{
    std::size_t built = 0;
    // The comparison adds 1 for a record with a built object and 0 for one without.
    for (const Memory::ObjRepPtr& record : document.records_)
        built += record.GetRep()->Object != nullptr;
    return built;
}

std::size_t DocumentProbe::KeptLooks(Document& document)
{
    std::size_t kept = 0;
    for (const Document::KeptLookEntry& entry : document.looks_)
        kept += entry.Object != nullptr;
    return kept;
}

void DocumentProbe::AddRedoStep(Document& document)
{
    document.redoSteps_.push_back(std::make_unique<Document::UndoStep>());
    document.file_->RedoSteps().emplace_back();
}

// Sums both redo lists, so one AddRedoStep on a document without redo steps gives 2, and 0 means
// that both are empty.
std::size_t DocumentProbe::RedoSteps(Document& document)
{
    return document.redoSteps_.size() + document.file_->RedoSteps().size();
}

} // namespace Zorvane::Folian::ADP
