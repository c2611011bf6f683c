#pragma once

#include <string>

#include "vexel/writer/dwg/model/Drawing.h"

namespace Zorvane::Vexel::Dwg {

// Codes of the module's failures (thrown as Teigha::Failure).
enum FailureCode : int {
    kCannotRead = 1,     // the DXF cannot be read
    kOutsideSubset = 2,  // content this project never writes
    kPathTaken = 3,      // something appeared at the DWG path
    kCannotWrite = 4,    // the DWG cannot be written (errno text)
    kLimitPassed = 5,    // a limit passed
};

[[noreturn]] void Fail(int code, const std::string& message);

// Reads the DXF text this project writes (the built-in frame and its three
// entity kinds), each entity handed to sink as it is read; anything else
// fails with kOutsideSubset, malformed text with kCannotRead.
Drawing ReadDxf(const std::string& text, EntitySink& sink);

// Reads the file at path, at most Limits::dxfPageBytes of it (else
// kLimitPassed).
Drawing ReadDxfFile(const std::string& path, EntitySink& sink);

} // namespace Zorvane::Vexel::Dwg
