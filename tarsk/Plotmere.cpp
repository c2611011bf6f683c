// The exported entry points of libPlotmere.so: each one line into the trap.
#define PLOTMERE_BUILDING_LIBRARY
#include "tarsk/include/plotmere/Plotmere.h"

#include "tarsk/api/Api.h"
#include "tarsk/api/Trap.h"
#include "tarsk/convert/Converter.h"

using namespace Zorvane::Tarsk;

// The parameter has no name and isn't passed on, so the caller's string has no effect here.
int32_t PlotmereInitialize(const char*) { return Trap("Zorvane::Tarsk::Initialize", [&] { Initialize(); }); }

int32_t PlotmereUnInitialize(void) { return Trap("Zorvane::Tarsk::UnInitialize", [&] { UnInitialize(); }); }

int32_t Plotmere(const char16_t* input, const char16_t* outFolder, const char16_t* outName, uint8_t type,
                 const char16_t* templatePath, const char* password)
{
    // Converts in one call, with no document number for the caller to keep. CreateConverter runs
    // inside the lambda, so an error it raises comes up within Trap just like one from Convert.
    return Trap("Plotmere", [&] { Convert(input, templatePath, password, CreateConverter(outFolder, outName, type)); });
}

int32_t PlotmereOpen(const char16_t* input, uint32_t* docId, const char16_t* templatePath, const char* password)
{
    // The new document's number goes back through docId, as the return value is taken by Trap's
    // result.
    return Trap("Zorvane::Tarsk::Open", [&] { Open(input, docId, templatePath, password); });
}

int32_t PlotmereClose(uint32_t docId) { return Trap("Zorvane::Tarsk::Close", [&] { Close(docId); }); }

int32_t PlotmereGetPagesNum(uint32_t docId, uint32_t* pageCount)
{
    return Trap("Zorvane::Tarsk::GetPagesNum", [&] { GetPagesNum(docId, pageCount); });
}

int32_t PlotmereSelectPage(uint32_t docId, uint32_t page)
{
    return Trap("Zorvane::Tarsk::SelectPage", [&] { SelectPage(docId, page); });
}

int32_t PlotmereSelectPageRange(uint32_t docId, uint32_t first, uint32_t last)
{
    // Both ends are passed on as given, with no test of order or range at this level.
    return Trap("Zorvane::Tarsk::SelectPageRange", [&] { SelectPageRange(docId, first, last); });
}

int32_t PlotmereRemoveSelection(uint32_t docId)
{
    return Trap("Zorvane::Tarsk::RemoveSelection", [&] { RemoveSelection(docId); });
}

int32_t PlotmereConvert(uint32_t docId, const char16_t* outFolder, const char16_t* outName, uint8_t type)
{
    // Picks the Convert overload that takes a document number. The converter is built for this
    // call alone, from its own folder, name and type.
    return Trap("PlotmereConvert", [&] { Convert(docId, CreateConverter(outFolder, outName, type)); });
}
