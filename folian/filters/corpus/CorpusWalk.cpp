/*
 * Walks a document and condenses the outcome into a WalkResult. WalkDocument reads each object,
 * asks ChainOf for the filters of a stream and decodes it, counting successes and failures as it
 * goes. Errors raised on the way are caught for each object, so one bad object does not end the
 * walk. RecordError keeps the first of them, and FormatResult turns the result into a line.
 */
#include "folian/filters/corpus/CorpusWalk.h"

#include <set>
#include <vector>

#include "folian/cos/Object.h"

namespace Zorvane::Folian::COS::Testing {
namespace {

// The filters whose decoding qpdf's check vouches for: a failure of one of
// these in a file qpdf calls ok is a fault of ours.
const std::set<std::string> kCheckedByQpdf = {"FlateDecode", "Fl",  "LZWDecode",      "LZW", "ASCII85Decode",
                                              "A85",         "AHx", "ASCIIHexDecode", "RL",  "RunLengthDecode"};

// Works on UTF-16 units, so a character outside the basic plane becomes two question marks.
std::string Narrow(const Quelm::WString& text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// The names of the stream's chain; false when it cannot be told without
// decoding (then the chain itself will say).
std::vector<std::string> ChainOf(COS::Document& document, const COS::Object& stream);

} // namespace

// A non-empty Code marks the result as taken, and later calls then change nothing. A caller that
// wants its own error kept must start from a fresh result.
void RecordError(WalkResult& r, const Quelm::Errors& errors, const std::string& note)
{
    if (!r.Code.empty() || errors.empty())
        return;
    r.Code = errors.back().Code;
    r.Function = errors.back().Function;
    r.Line = errors.back().Line;
    r.Note = note + (errors.back().Data1.empty() ? "" : " (" + Narrow(errors.back().Data1) + ")");
}

namespace {

// Follows a reference in the Filter entry itself, which may raise, but not references inside an
// array; those become "?". A missing filter, or one that is neither a name nor an array, gives an
// empty chain.
std::vector<std::string> ChainOf(COS::Document& document, const COS::Object& stream)
{
    std::vector<std::string> names;
    COS::ObjectPtr filter = stream.Entries.Get("Filter");
    if (filter && filter->IsReference())
        filter = document.ReadIndirectObject(*filter);
    if (!filter)
        return names;
    if (filter->IsName())
        names.push_back(filter->Text);
    else if (filter->IsArray())
        for (const COS::ObjectPtr& e : filter->Elements)
            names.push_back(e->IsName() ? e->Text : std::string("?"));
    return names;
}

} // namespace

void WalkDocument(COS::Document& document, WalkResult& r)
{
    std::vector<COS::ObjID> ids;
    document.GetIndirectObjectIDs(ids);
    for (const COS::ObjID& id : ids) {
        COS::ObjectPtr object;
        try {
            object = document.ReadIndirectObjectByID(id);
            // Counted only after the read has succeeded, so each id adds to either Objects or
            // ObjectFailures. A later decoding failure does not take it back.
            ++r.Objects;
        } catch (const Quelm::Errors& errors) {
            ++r.ObjectFailures;
            RecordError(r, errors, "object " + std::to_string(id.Number) + " " + std::to_string(id.Generation));
            continue;
        }
        if (!object->IsStream())
            continue;
        std::vector<std::string> chain;
        try {
            chain = ChainOf(document, *object);
        } catch (const Quelm::Errors&) {
            // The placeholder keeps the chain from being empty, so the stream is still decoded,
            // but a failure will not count as strict.
            chain = {"?"};
        }
        // Streams without filters are counted as neither decoded nor failed.
        if (chain.empty())
            continue;
        // One name outside the set is enough to clear this: FlateDecode alone is strict,
        // FlateDecode with DCTDecode is not.
        bool strict = true;
        for (const std::string& name : chain)
            strict = strict && kCheckedByQpdf.count(name) != 0;
        try {
            document.DecodeIndirectObject(*object);
            ++r.Decoded;
        } catch (const Quelm::Errors& errors) {
            const Quelm::Error& last = errors.back();
            // A filter that is not built yet says so; that stream is skipped.
            if (last.Code == "Folian::ERR_PDF_UNSUPPORTED_FEATURE" && last.Line == 4299 &&
                std::string(last.Function) == "Zorvane::Folian::COS::Document::DecodeIndirectObject")
                continue;
            // Failed includes the strict failures, so StrictFailed never exceeds it.
            ++r.Failed;
            if (strict)
                ++r.StrictFailed;
            // Joins the chain for the note, as in "stream 12 [FlateDecode,DCTDecode]".
            std::string names;
            for (const std::string& name : chain)
                names += (names.empty() ? "" : ",") + name;
            RecordError(r, errors, "stream " + std::to_string(id.Number) + " [" + names + "]");
        }
    }
}

// Takes a copy, so cleaning the note leaves the caller's result alone. Tabs and line breaks in the
// note would otherwise split the ten columns or the line.
std::string FormatResult(WalkResult r)
{
    for (char& c : r.Note)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return r.Outcome + '\t' + std::to_string(r.Objects) + '\t' + std::to_string(r.Decoded) + '\t' +
           std::to_string(r.Failed) + '\t' + std::to_string(r.StrictFailed) + '\t' +
           std::to_string(r.ObjectFailures) + '\t' + r.Code + '\t' + r.Function + '\t' + std::to_string(r.Line) +
           '\t' + r.Note;
}

} // namespace Zorvane::Folian::COS::Testing
