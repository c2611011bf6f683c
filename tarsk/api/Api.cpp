#include "tarsk/api/Api.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "folian/dal/module/Module.h"
#include "quelm/Format.h"
#include "quelm/Module.h"
#include "tarsk/ErrorCodes.h"
#include "tarsk/convert/Converter.h"
#include "tarsk/convert/InputDocument.h"
#include "tarsk/convert/LoadOptions.h"
#include "vexel/core/document/Document.h"
#include "vexel/core/document/Seams.h"
#include "vexel/core/module/Module.h"
#include "vexel/drawing/DrawerFactories.h"
#include "vexel/writer/driver/QuirelDocument.h"
#include "vexel/options/Options.h"

namespace Zorvane::Tarsk {
namespace {

struct State {
    std::recursive_mutex ApiLock;
    std::uint64_t InitCount = 0;
    std::uint64_t UseCount = 0;
    std::map<std::uint32_t, std::shared_ptr<Vexel::Document>> OpenDocuments;
    bool exitHookSet = false;
};

// Never destroyed: a caller's thread may still be inside an export while the
// process runs its exit handlers, and the lock must outlive it.
State& GetState()
{
    static State* state = new State;
    return *state;
}

using Lock = std::lock_guard<std::recursive_mutex>;

void ThrowIfAny(const Quelm::Errors& errors)
{
    if (errors.HasErrors())
        Quelm::Raise(errors);
}

// The page drawers and the DXF writer into the engine's seams, each only
// where the seam is still empty: a program that put its own there (a test
// double) keeps it.
void InstallEnginePieces()
{
    if (!Vexel::GetPageDrawers().createPdfDraw)
        Vexel::InstallDrawerFactories();
    if (!Vexel::GetConversion())
        Vexel::InstallQuirelConversion();
}

// Each module once, top down, only when it says it is started; their
// complaints are of no use to the caller.
void StopModules()
{
    if (Vexel::IsInitialized())
        Vexel::UnInitialize();
    if (Folian::DAL::IsInitialized())
        Folian::DAL::UnInitialize();
    if (Quelm::IsInitialized())
        Quelm::UnInitialize();
}

// A process that exits without the last UnInitialize: the documents go and
// the modules stop here, before the statics they use are destroyed (this
// handler was registered after those were built, so it runs first).
void StopAtExit()
{
    State& state = GetState();
    std::map<std::uint32_t, std::shared_ptr<Vexel::Document>> documents;
    {
        const Lock guard(state.ApiLock);
        // A thread still inside a call at exit keeps what it uses.
        if (state.InitCount == 0 || state.UseCount > 0)
            return;
        state.InitCount = 0;
        documents.swap(state.OpenDocuments);
    }
    documents.clear();
    StopModules();
}

class UseLock {
public:
    UseLock()
    {
        State& state = GetState();
        const Lock guard(state.ApiLock);
        if (state.InitCount == 0)
            Raise(ErrorCode::notInitialized, "Zorvane::Tarsk::UseLock::UseLock", 95);
        ++state.UseCount;
    }
    ~UseLock()
    {
        State& state = GetState();
        const Lock guard(state.ApiLock);
        --state.UseCount;
    }
    UseLock(const UseLock&) = delete;
    UseLock& operator=(const UseLock&) = delete;
};

Quelm::WString Decimal(std::uint32_t value) { return ToWString(static_cast<unsigned>(value)); }

std::shared_ptr<Vexel::Document> LoadInput(const char16_t* input, const char16_t* templatePath, const char* password,
                                           InputCaller caller)
{
    const std::shared_ptr<Vexel::Options> options = LoadOptions(templatePath ? templatePath : u"");
    return CreateInputDocument(*options, input, password ? password : "", caller);
}

// The whole page in its unrotated space.
void SelectWholePage(Vexel::Document& document, std::uint32_t number)
{
    const Quelm::Size<Vexel::UnrotatedSpace> size = document.GetPage(number)->GetUnrotatedSize();
    document.SetRegions(number, {Vexel::Region{0, 0, size.width, size.height}});
}

} // namespace

void Initialize()
{
    State& state = GetState();
    const Lock guard(state.ApiLock);
    if (state.InitCount++ > 0)
        return;
    try {
        ThrowIfAny(Quelm::Initialize());
        const std::vector<Quelm::WString> folders{GetLibraryFolder()};
        ThrowIfAny(Folian::DAL::Initialize(folders, u""));
        ThrowIfAny(Vexel::Initialize(folders, u""));
        InstallEnginePieces();
    } catch (...) {
        state.InitCount = 0;
        StopModules();
        throw;
    }
    if (!state.exitHookSet) {
        // Only a full start gets here; what it built is older than the hook.
        state.exitHookSet = std::atexit(StopAtExit) == 0;
    }
}

void UnInitialize()
{
    State& state = GetState();
    const Lock guard(state.ApiLock);
    if (state.InitCount == 0)
        Raise(ErrorCode::notInitialized, "Zorvane::Tarsk::UnInitialize", 160);
    if (state.UseCount > 0)
        Raise(ErrorCode::busy, "Zorvane::Tarsk::UnInitialize", 162, ToWString(static_cast<unsigned long long>(state.UseCount)));
    if (--state.InitCount > 0)
        return;
    state.OpenDocuments.clear();
    StopModules();
}

std::shared_ptr<Vexel::Document> GetDocVexel(std::uint32_t docId)
{
    State& state = GetState();
    const Lock guard(state.ApiLock);
    const auto found = state.OpenDocuments.find(docId);
    if (found == state.OpenDocuments.end())
        Raise(ErrorCode::itemNotFound, "Zorvane::Tarsk::GetDocVexel", 182, Decimal(docId));
    if (!found->second)
        Raise(ErrorCode::inconsistency, "Zorvane::Tarsk::GetDocVexel", 184);
    return found->second;
}

void Open(const char16_t* input, std::uint32_t* docId, const char16_t* templatePath, const char* password)
{
    if (!input)
        Raise(ErrorCode::wrongParam, "Zorvane::Tarsk::Open", 200);
    if (!docId)
        Raise(ErrorCode::wrongParam, "Zorvane::Tarsk::Open", 202);
    *docId = 0;
    const UseLock use;
    std::shared_ptr<Vexel::Document> document = LoadInput(input, templatePath, password, InputCaller::Open);
    State& state = GetState();
    const Lock guard(state.ApiLock);
    // The smallest id from 1 not in the table: the keys are walked in order
    // until the first gap.
    std::uint32_t id = 1;
    for (const auto& entry : state.OpenDocuments) {
        if (entry.first != id)
            break;
        ++id;
    }
    if (id == 0)
        Raise(ErrorCode::busy, "Zorvane::Tarsk::Open", 218);
    state.OpenDocuments.emplace(id, std::move(document));
    *docId = id;
}

void Close(std::uint32_t docId)
{
    const UseLock use;
    std::shared_ptr<Vexel::Document> closing;
    {
        State& state = GetState();
        const Lock guard(state.ApiLock);
        const auto found = state.OpenDocuments.find(docId);
        if (found == state.OpenDocuments.end())
            Raise(ErrorCode::itemNotFound, "Zorvane::Tarsk::Close", 232, Decimal(docId));
        closing = std::move(found->second);
        state.OpenDocuments.erase(found);
    }
    // The document dies here, outside the lock, unless a call still holds it.
    closing.reset();
}

void GetPagesNum(std::uint32_t docId, std::uint32_t* pageCount)
{
    if (!pageCount)
        Raise(ErrorCode::wrongParam, "Zorvane::Tarsk::GetPagesNum", 245);
    *pageCount = 0;
    const UseLock use;
    *pageCount = GetDocVexel(docId)->GetPageCount();
}

void SelectPage(std::uint32_t docId, std::uint32_t page)
{
    const UseLock use;
    SelectWholePage(*GetDocVexel(docId), page);
}

void SelectPageRange(std::uint32_t docId, std::uint32_t first, std::uint32_t last)
{
    if (first == 0)
        Raise(ErrorCode::wrongParam, "Zorvane::Tarsk::SelectPageRange", 262);
    if (first > last)
        Raise(ErrorCode::wrongParam, "Zorvane::Tarsk::SelectPageRange", 264);
    const UseLock use;
    const std::shared_ptr<Vexel::Document> document = GetDocVexel(docId);
    // 64-bit, so that a range up to 0xFFFFFFFF ends; the first page past the
    // document raises anyway.
    for (std::uint64_t page = first; page <= last; ++page)
        SelectWholePage(*document, static_cast<std::uint32_t>(page));
}

void RemoveSelection(std::uint32_t docId)
{
    const UseLock use;
    GetDocVexel(docId)->RemoveSelection();
}

std::shared_ptr<Converter> CreateConverter(const char16_t* outFolder, const char16_t* outName, std::uint8_t type)
{
    return std::make_shared<ConverterAutoCAD>(outFolder, outName, type);
}

void Convert(std::uint32_t docId, const std::shared_ptr<Converter>& converter)
{
    const UseLock use;
    converter->Convert(GetDocVexel(docId));
}

void Convert(const char16_t* input, const char16_t* templatePath, const char* password,
             const std::shared_ptr<Converter>& converter)
{
    if (!input)
        Raise(ErrorCode::wrongParam, "Zorvane::Tarsk::Convert", 300);
    const UseLock use;
    converter->Convert(LoadInput(input, templatePath, password, InputCaller::Convert));
}

} // namespace Zorvane::Tarsk
