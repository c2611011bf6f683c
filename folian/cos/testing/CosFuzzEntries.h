#pragma once

#include <cstddef>
#include <cstdint>

// The parsers of the low-level layer as plain functions over bytes: the
// libFuzzer entry points call them, and the regression replay test calls
// the same functions on every stored crasher. Each returns normally for
// every input; only the library's own errors are caught inside, so anything
// else (a foreign exception, a sanitizer report) is a finding.
namespace Zorvane::Folian::COS::Testing {

// Inputs above this are skipped: a bigger input finds nothing a smaller one
// cannot, and only slows the fuzzer down.
constexpr std::size_t kFuzzInputCap = 1 << 20;

// Once per process before the first entry: the module as the library has it
// in use (the tests' environments do this themselves).
void InitializeCosForFuzzing();

// Objects one after the other, as the document reads them, with indirect
// Length values resolved against objects of the same bytes.
void FuzzObjectReader(const std::uint8_t* data, std::size_t size);
// A content stream through the tokenizer, inline images included.
void FuzzContentTokenizer(const std::uint8_t* data, std::size_t size);

} // namespace Zorvane::Folian::COS::Testing
