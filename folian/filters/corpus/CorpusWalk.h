#pragma once

#include <string>

#include "folian/cos/Document.h"
#include "quelm/Errors.h"

// The low-level part of the corpus walk: every indirect object read and
// every stream decoded, counted. Each layer's probe prints this part first
// and appends its own columns.

namespace Zorvane::Folian::COS::Testing {

struct WalkResult {
    std::string Outcome = "ok";
    long Objects = 0, Decoded = 0, Failed = 0, StrictFailed = 0, ObjectFailures = 0;
    std::string Code, Function, Note;
    int Line = 0;
};

// Keeps the first failure's last frame, with a note of where it happened.
void RecordError(WalkResult& result, const Quelm::Errors& errors, const std::string& note);
void WalkDocument(Document& document, WalkResult& result);
// outcome, objects read, streams decoded, streams failed, streams failed
// whose filters qpdf's check decodes too, objects that failed to read, the
// last frame's code, function and line, a note: tab-separated.
std::string FormatResult(WalkResult result);

} // namespace Zorvane::Folian::COS::Testing
