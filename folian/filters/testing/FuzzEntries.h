#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "folian/testing/FuzzEntry.h"

// Every fuzz entry point as a plain function over bytes, in one table: the
// libFuzzer executables (PLOTMERE_FUZZ) call one each, and the regression
// replay test runs every file of folian/regressions/<name>/ through the
// function of that name, in every build. Each function returns normally for
// every input: only the library's own errors are caught inside, under
// lowered limits, so that anything else is a finding.
//
// The codecs that take parameters read them from the first bytes of the
// input (see each entry in FuzzEntries.cpp), the rest being the data.
namespace Zorvane::Folian::COS::Filter::Testing {

using Folian::Testing::FuzzEntry;
using Folian::Testing::FuzzFunction;
using Folian::Testing::IsFuzzEntryOfAnUpperLayer;

// Once per process before the first entry runs: the module and the filter
// chain initialised as the library has them.
void InitializeForFuzzing();

void FuzzDocumentOpen(const std::uint8_t* data, std::size_t size);
void FuzzInlineImage(const std::uint8_t* data, std::size_t size);
void FuzzFlate(const std::uint8_t* data, std::size_t size);
void FuzzLZW(const std::uint8_t* data, std::size_t size);
void FuzzASCII85(const std::uint8_t* data, std::size_t size);
void FuzzASCIIHex(const std::uint8_t* data, std::size_t size);
void FuzzRunLength(const std::uint8_t* data, std::size_t size);
void FuzzDCT(const std::uint8_t* data, std::size_t size);
void FuzzCcitt(const std::uint8_t* data, std::size_t size);
void FuzzJpx(const std::uint8_t* data, std::size_t size);
void FuzzJbig2(const std::uint8_t* data, std::size_t size);

// All entries, the low-level layer's included; FindFuzzEntry gives null for
// an unknown name.
const FuzzEntry* FuzzEntriesBegin();
const FuzzEntry* FuzzEntriesEnd();
const FuzzEntry* FindFuzzEntry(std::string_view name);


} // namespace Zorvane::Folian::COS::Filter::Testing
