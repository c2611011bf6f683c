// Opens one PDF through the document layer and walks it: reads every
// indirect object and decodes every stream whose filters are built. Prints
// one result line, so that the corpus test can run each file in a child
// process of its own and record a crash or a hang for that file alone.
//
//     folian_corpus_probe FILE [PASSWORD]
//
// Output (tab-separated, one line): outcome (ok or error), objects read,
// streams decoded, streams failed, streams failed whose filters qpdf's
// check decodes too, objects that failed to read, the last frame's code,
// its function and line, and a note on the first failure.

#include <cstdio>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "folian/cos/Document.h"
#include "folian/cos/File.h"
#include "folian/cos/Module.h"
#include "folian/cos/Object.h"
#include "folian/filters/FilterChain.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "quelm/Text.h"

namespace {

using namespace Zorvane;
using namespace Zorvane::Folian;

// The filters whose decoding qpdf's check vouches for: a failure of one of
// these in a file qpdf calls ok is a fault of ours.
const std::set<std::string> kCheckedByQpdf = {"FlateDecode", "Fl",  "LZWDecode",      "LZW", "ASCII85Decode",
                                              "A85",         "AHx", "ASCIIHexDecode", "RL",  "RunLengthDecode"};

struct Result {
    std::string Outcome = "ok";
    long Objects = 0, Decoded = 0, Failed = 0, StrictFailed = 0, ObjectFailures = 0;
    std::string Code, Function, Note;
    int Line = 0;
};

std::string Narrow(const Quelm::WString& text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

void Record(Result& r, const Quelm::Errors& errors, const std::string& note)
{
    if (!r.Code.empty() || errors.empty())
        return;
    r.Code = errors.back().Code;
    r.Function = errors.back().Function;
    r.Line = errors.back().Line;
    r.Note = note + (errors.back().Data1.empty() ? "" : " (" + Narrow(errors.back().Data1) + ")");
}

// The names of the stream's chain; false when it cannot be told without
// decoding (then the chain itself will say).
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

void Walk(COS::Document& document, Result& r)
{
    std::vector<COS::ObjID> ids;
    document.GetIndirectObjectIDs(ids);
    for (const COS::ObjID& id : ids) {
        COS::ObjectPtr object;
        try {
            object = document.ReadIndirectObjectByID(id);
            ++r.Objects;
        } catch (const Quelm::Errors& errors) {
            ++r.ObjectFailures;
            Record(r, errors, "object " + std::to_string(id.Number) + " " + std::to_string(id.Generation));
            continue;
        }
        if (!object->IsStream())
            continue;
        std::vector<std::string> chain;
        try {
            chain = ChainOf(document, *object);
        } catch (const Quelm::Errors&) {
            chain = {"?"};
        }
        if (chain.empty())
            continue;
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
            ++r.Failed;
            if (strict)
                ++r.StrictFailed;
            std::string names;
            for (const std::string& name : chain)
                names += (names.empty() ? "" : ",") + name;
            Record(r, errors, "stream " + std::to_string(id.Number) + " [" + names + "]");
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: folian_corpus_probe FILE [PASSWORD]\n";
        return 2;
    }
    Quelm::WString libDir, path;
    Quelm::U8ToU16(PLOTMERE_LIB_DIR, libDir);
    Quelm::U8ToU16(argv[1], path);
    const std::string password = argc > 2 ? argv[2] : "";

    Result r;
    Quelm::Errors start = COS::Initialize({libDir}, u"");
    if (!start.HasErrors())
        start = COS::Filter::Initialize();
    if (start.HasErrors()) {
        std::cerr << "initialisation failed: " << start.back().Code << "\n";
        return 3;
    }
    try {
        // The engine always hands a handler over, whatever the file.
        auto handler = std::make_shared<COS::StandardSecurityHandler>(password);
        COS::Document document(std::make_shared<IO::File>(path), handler, nullptr, {true, true, 200, 0});
        Walk(document, r);
    } catch (const Quelm::Errors& errors) {
        r = Result();
        r.Outcome = "error";
        Record(r, errors, "open");
    } catch (const std::exception& e) {
        r = Result();
        r.Outcome = "error";
        r.Code = "std::exception";
        r.Note = e.what();
    }
    for (char& c : r.Note)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    std::cout << r.Outcome << '\t' << r.Objects << '\t' << r.Decoded << '\t' << r.Failed << '\t' << r.StrictFailed
              << '\t' << r.ObjectFailures << '\t' << r.Code << '\t' << r.Function << '\t' << r.Line << '\t' << r.Note
              << std::endl;
    COS::Filter::UnInitialize();
    COS::UnInitialize();
    return 0;
}
