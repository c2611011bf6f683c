#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "folian/adp/core/Document.h"

// The census of the interactive and media leaf dictionaries: every
// indirect object whose "Type" (or, for renditions and clips without one,
// "S") names one of their classes, built through that class's factory;
// the embedded files of the EmbeddedFiles name tree; the signatures.

namespace Zorvane::Folian::ADP::Testing {

struct LeafAttachment {
    std::string Key;
    // "UF", else "F", as UTF-8.
    std::string Name;
    std::uint64_t Size = 0;
    std::string Md5;
};

struct LeafSignature {
    std::int64_t Number = 0;
    // The full name of the signature field whose "V" it is, when one is.
    std::string Field;
    std::string SubFilter;
    std::vector<std::pair<std::int64_t, std::int64_t>> ByteRange;
    // UTF-8; M as written.
    std::string M, Reason, Location, Name;
};

struct LeafWalk {
    long Objects = 0, Errors = 0, EmbeddedFiles = 0, Signatures = 0;
    // Built objects by "Type" (or "S").
    std::map<std::string, long> PerType;
    // "number Type: last frame" of each failure.
    std::vector<std::string> Failures;
    std::vector<LeafAttachment> Attachments;
    std::vector<LeafSignature> SignatureRecords;
    // With KeepWritten, each built object's written form.
    bool KeepWritten = false;
    std::vector<std::pair<COS::ObjID, COS::ObjectPtr>> Written;
};

// The walk, in a document the caller gives it alone (each record is built
// once, as its class).
void WalkLeaves(Document& document, LeafWalk& walk);

// The key of an indirect object for the walk: its "Type", or "S" for
// renditions and clips; empty when no class here takes it.
std::string LeafKey(const COS::Object& object);

} // namespace Zorvane::Folian::ADP::Testing
