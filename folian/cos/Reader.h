#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "folian/cos/Object.h"
#include "folian/cos/Stream.h"

namespace Zorvane::Folian::COS {

class ObjectSource;

// The lenient lexer and parser of PDF object syntax over a byte stream, at
// a position of its own. It skips stray bytes, accepts irregular line ends
// after "stream" and finds the end of stream data by searching when the
// declared length is wrong. Arrays and dictionaries nested deeper than
// Quelm::GetLimits().directObjectNesting raise "Folian::ERR_PDF_SYNTAX".
//
// Bytes are read through the stream's view (IO::InputStream::Window), so a
// token costs no virtual call; the view is fetched again at every read, and
// the stream must not change during one read.
class Reader {
public:
    // The document resolves an indirect stream Length; it may be null and
    // must outlive the reader. minorVersion is the x of PDF 1.x: names decode
    // #xx escapes only from 2 on. strict is kept for the callers' sake: no
    // reader of the system is strict, and this one always tolerates. An
    // empty stream raises "Folian::ERR_WRONG_PARAM". The reader is not
    // re-entrant: the document reads a Length's target with a reader of its
    // own.
    Reader(IO::StreamPtr stream, ObjectSource* document, int minorVersion, bool strict);
    virtual ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Accepts 0 <= position < size, else "Folian::ERR_OUT_OF_RANGE".
    void SetStreamPos(std::int64_t position);
    std::int64_t GetStreamPos() const { return pos_; }

    // The next object; the position ends right behind it. Nothing but
    // whitespace and comments left raises "Folian::ERR_OBJECT_NOT_FOUND".
    // syntaxOnly checks the structure but leaves strings empty and streams
    // without data (the position right behind "stream"); references makes a
    // top-level "n g R" one reference (inside arrays and dictionaries they
    // are always recognised). streamData false finds a stream's data as a
    // full read does (its Length, the search for "endstream", the same
    // errors) but leaves the stream empty: for a look at its dictionary.
    ObjectPtr Read(bool syntaxOnly = false, bool references = false, bool streamData = true);
    // Read with both flags off, giving an empty handle at the end.
    ObjectPtr TryRead();

    // Hands back objects that the caller is done with, so that the next
    // reads reuse them instead of allocating. Only handles that nobody else
    // holds are kept; the vector is emptied.
    void Recycle(std::vector<ObjectPtr>& objects);
    void Recycle(ObjectPtr&& object);

    int GetMinorVersion() const { return minorVersion_; }

    // The syntax errors the reader tolerates (a stray ")", a dictionary
    // entry without a name for its key, a PostScript "def") are counted:
    // beyond Limits::objectErrorBudget the object is given up with
    // "Folian::ERR_PDF_SYNTAX" ("Zorvane::Folian::COS::Reader::TolerateSyntaxError"
    // line 880). The count starts again with each Read and TryRead, or,
    // after CountOverTheStream, only with ResetErrorCount: a content stream
    // is one unit read token by token.
    void CountOverTheStream() { streamScope_ = true; }
    void ResetErrorCount() { syntaxErrors_ = 0; }
    void TolerateSyntaxError();

private:
    struct Lexer;
    struct Token;

    ObjectPtr ReadRecursively(Lexer& lx, bool syntaxOnly, bool references, std::uint32_t depth);
    ObjectPtr ReadToken(Lexer& lx, bool references, bool syntaxOnly);
    bool TryReference(Lexer& lx, const std::string& first, ObjID& id);
    ObjectPtr NameContext(Lexer& lx);
    ObjectPtr StringContext(Lexer& lx, bool syntaxOnly);
    ObjectPtr HexStringContext(Lexer& lx, bool syntaxOnly);
    ObjectPtr ArrayContext(Lexer& lx, bool syntaxOnly, std::uint32_t depth);
    ObjectPtr DictonaryOrStreamContext(Lexer& lx, bool syntaxOnly, std::uint32_t depth);
    void StreamContext(Lexer& lx, Object& stream, bool syntaxOnly);
    std::int64_t StreamLength(const Object& stream);

    ObjectPtr NewObject(ObjectKind kind);

    IO::StreamPtr stream_;
    ObjectSource* document_;
    int minorVersion_;
    bool strict_;
    std::int64_t pos_ = 0;
    std::vector<ObjectPtr> pool_;
    std::string scratch_;
    std::uint32_t syntaxErrors_ = 0;
    bool streamScope_ = false;
    bool streamData_ = true;
};

} // namespace Zorvane::Folian::COS
