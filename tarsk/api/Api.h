#pragma once

#include <cstdint>
#include <memory>

#include "quelm/Types.h"

namespace Zorvane::Vexel {
class Document;
}

namespace Zorvane::Tarsk {

class Converter;

// The work behind the ten exports. Each raises Quelm::Errors; the exports
// turn that into a result code (see Trap). Every call but Initialize and
// UnInitialize holds a UseLock for its work, taken after its argument
// checks, so that UnInitialize refuses ("Tarsk::ErrorCode::busy") while
// any of them runs. ApiLock is held only for the count and table updates:
// loading, selecting and converting run outside it.

// Counted; only the first call starts the base library, the PDF library and
// the engine (data folder: the library folder), and a first call that fails
// is undone completely.
void Initialize();
// "Tarsk::ErrorCode::notInitialized" when not started, "Tarsk::ErrorCode::
// busy" (Data1 the calls in progress) under a call; the last one closes
// every document and stops the modules.
void UnInitialize();

// Null input or docId: "Tarsk::ErrorCode::wrongParam". Writes 0, then the
// smallest free id once the document is in the table.
void Open(const char16_t* input, std::uint32_t* docId, const char16_t* templatePath, const char* password);
void Close(std::uint32_t docId);
void GetPagesNum(std::uint32_t docId, std::uint32_t* pageCount);
void SelectPage(std::uint32_t docId, std::uint32_t page);
// Pages selected before a failing page stay selected.
void SelectPageRange(std::uint32_t docId, std::uint32_t first, std::uint32_t last);
void RemoveSelection(std::uint32_t docId);
// The open document `docId` through the converter.
void Convert(std::uint32_t docId, const std::shared_ptr<Converter>& converter);
// The one-shot: the input loaded, converted whole and released; it never
// enters the table.
void Convert(const char16_t* input, const char16_t* templatePath, const char* password,
             const std::shared_ptr<Converter>& converter);
// The converter of PlotmereConvert and Plotmere (null folder or name raise).
std::shared_ptr<Converter> CreateConverter(const char16_t* outFolder, const char16_t* outName, std::uint8_t type);

// A reference to the open document `docId`; an absent id is
// "Tarsk::ErrorCode::itemNotFound" (Data1 the id).
std::shared_ptr<Vexel::Document> GetDocVexel(std::uint32_t docId);

} // namespace Zorvane::Tarsk
