#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "folian/adp/core/Base.h"
#include "folian/adp/core/Document.h"
#include "folian/cos/SecurityHandler.h"

namespace Zorvane::Folian::ADP::Testing {

// A typed document over the bytes.
std::unique_ptr<Document> OpenTyped(const std::string& bytes, std::shared_ptr<COS::SecurityHandler> handler = {});

// A file whose objects 1 and 2 are a catalog and an empty page tree,
// followed by `streams` streams (numbers 3 on, data "data N", with the
// extra entries) and then `dictionaries` dictionaries; trailer entries as
// given besides Size and Root.
std::string StreamsFile(int streams, const std::string& streamEntries = {}, int dictionaries = 0,
                        const std::string& trailerEntries = {});

// A reference object.
COS::ObjectPtr Ref(std::int64_t number, int generation = 0);

// One object parsed from PDF syntax ("[1 2 0 R (a)]"); a top-level "n g R"
// is a reference.
COS::ObjectPtr Parse(const std::string& text);

// A typed document whose objects 1 and 2 are a catalog and an empty page
// tree, followed by the given objects (number, body) and the trailer
// entries besides Size and Root. A body "stream:DATA" is a stream without
// entries, "streamdict:ENTRIES|DATA" one with them.
std::unique_ptr<Document> OpenWith(const std::vector<std::pair<std::int64_t, std::string>>& objects,
                                   const std::string& trailerEntries = {});

// A stream class that counts its live instances, for lifetime checks.
class CountingStream : public StreamBase {
public:
    CountingStream(Document* document, const COS::ObjectPtr& object) : StreamBase(document, object) { ++live; }
    ~CountingStream() override { --live; }

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Testing::CountingStream"; }
    static bool Accepts(Document*, const COS::Object& object);

    static int live;
};

// A small value class (Kind::Value) that refuses streams: reaching a stream
// record through it fails in its constructor.
class Scalar : public CommonProperties {
public:
    Scalar(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Testing::Scalar"; }
    static bool Accepts(Document*, const COS::Object& object);

    COS::ObjectPtr value;
};

} // namespace Zorvane::Folian::ADP::Testing

namespace Zorvane::Folian::ADP {

// Reaches into the document for tests: undo steps and the loaded set.
class DocumentProbe {
public:
    // Opens an undo step in the typed document and in its file document.
    static void OpenUndoStep(Document& document);
    static std::vector<Document::UndoEntry> NewestStepEntries(Document& document);
    static COS::TempStore& NewestStepStore(Document& document);
    static COS::TempStore& SwapStore(Document& document);
    static void AddRedoStep(Document& document);
    static std::size_t RedoSteps(Document& document);
    // Records whose typed object is built.
    static std::size_t BuiltRecords(Document& document);
    // Objects read from the file by a factory's test and kept for a load.
    static std::size_t KeptLooks(Document& document);
};

} // namespace Zorvane::Folian::ADP
