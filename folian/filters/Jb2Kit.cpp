#include "folian/filters/Jb2Kit.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include <jbig2.h>

#include "folian/filters/Jbig2Claims.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {

namespace {

// Each block carries its size and its place in the list of live blocks in
// front: frees and reallocations keep the count of memory in use exact, and
// a decoding abandoned inside jbig2dec can still give every block back.
struct Block {
    Block* previous;
    Block* next;
    std::size_t size;
    // For an image's pixels the number of the image (counted from 1), else 0;
    // also keeps the data 16-byte aligned.
    std::size_t bitmap;
};
constexpr std::size_t kHeader = sizeof(Block);
// jbig2dec reports to its callback and allocates as it works; each counts
// as a unit of work. Damaged dictionaries can make it loop for billions of
// height classes on a few bytes; the budget ends that, generous enough that
// no real stream comes near it.
constexpr std::uint64_t kMinimumWork = 1u << 22;
// With a bound on the page, jbig2dec's memory is held to what such a page
// can need: the page and a few regions of its size, the data a few times
// over, and a fixed allowance for dictionaries and tables. Segment headers
// claiming tens of millions of symbols otherwise made it allocate half a
// gigabyte of symbol lists for a 400 x 400 image.
constexpr std::uint64_t kBoundedAllowance = 64u << 20;
constexpr std::uint64_t kPagesPerBound = 4;
constexpr std::uint64_t kInputCopies = 4;
constexpr std::uint64_t kWorkPerByte = 256;
constexpr std::uint32_t kReadChunk = 64 * 1024;
constexpr unsigned char kFileSignature[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};

struct KitAllocator {
    Jbig2Allocator base; // first, so that jbig2dec's pointer is ours
    JB2_Document* kit;
};

} // namespace

struct JB2_Document {
    JB2_Malloc_Func alloc;
    JB2_Callback_Param allocParam;
    JB2_Free_Func release;
    JB2_Callback_Param releaseParam;
    JB2_Read_Func read;
    JB2_Callback_Param readParam;

    KitAllocator allocator;
    std::uint64_t used;
    std::uint64_t ceiling;
    bool refused; // an allocation beyond the ceiling was asked for
    Block* blocks;

    // Work done inside jbig2dec; beyond the budget the call in progress is
    // left through `escape`, which only a guarded call has set.
    std::uint64_t work;
    std::uint64_t budget;
    // Bitmap pixels jbig2dec has made, and how many the bound allows.
    // jbig2dec makes every image as its structure and then, at once, its
    // pixels: the allocation after one the size of a Jbig2Image is a bitmap.
    std::uint64_t pixels;
    std::uint64_t pixelBudget;
    // Images made so far, and the pixels of the largest symbol a symbol
    // dictionary kept: what one instance of a text region can draw.
    std::uint64_t bitmaps;
    std::uint64_t largestSymbol;
    bool bitmapNext;
    bool overPixels;
    bool guarded;
    bool escaped;
    std::jmp_buf escape;

    std::uint32_t globalsLength; // leading bytes that are global segments
    Jbig2Bound bound;
    unsigned char* input;
    std::uint64_t inputSize;
    std::uint64_t inputCapacity;
    bool decoded;
    JB2_Error decodeStatus;
    Jbig2GlobalCtx* globals;
    Jbig2Ctx* context;
    Jbig2Image** pages;
    std::uint32_t pageCount;
    std::uint32_t pageCapacity;
    std::int64_t selected; // -1 before Set_Page
};

namespace {

void* Allocate(JB2_Document* kit, std::size_t size)
{
    if (size > kit->ceiling - kit->used || size > std::numeric_limits<std::uint32_t>::max() - kHeader) {
        kit->refused = true;
        return nullptr;
    }
    auto* block = static_cast<Block*>(kit->alloc(static_cast<std::uint32_t>(size + kHeader), kit->allocParam));
    if (!block)
        return nullptr;
    block->previous = nullptr;
    block->next = kit->blocks;
    block->size = size;
    block->bitmap = 0;
    if (kit->blocks)
        kit->blocks->previous = block;
    kit->blocks = block;
    kit->used += size;
    return block + 1;
}

Block* BlockOf(void* address) { return static_cast<Block*>(address) - 1; }

void Release(JB2_Document* kit, void* address)
{
    if (!address)
        return;
    Block* block = BlockOf(address);
    if (block->previous)
        block->previous->next = block->next;
    else
        kit->blocks = block->next;
    if (block->next)
        block->next->previous = block->previous;
    kit->used -= block->size;
    kit->release(block, kit->releaseParam);
}

// Every block still live, after jbig2dec was left in the middle of a call
// and its own structures can no longer be trusted to free themselves.
void ReleaseAll(JB2_Document* kit)
{
    while (kit->blocks)
        Release(kit, kit->blocks + 1);
    kit->context = nullptr;
    kit->globals = nullptr;
    kit->pages = nullptr;
    kit->pageCount = 0;
    kit->input = nullptr;
}

// Counts one unit of work; beyond the budget it leaves the guarded call.
// Runs inside jbig2dec: nothing here has a destructor to skip.
void Charge(JB2_Document* kit)
{
    if (++kit->work > kit->budget && kit->guarded) {
        kit->guarded = false;
        kit->escaped = true;
        std::longjmp(kit->escape, 1);
    }
}

// Counts the pixels of a bitmap about to be made, before jbig2dec spends
// time on them; beyond the budget it leaves the guarded call, or has the
// allocation refused outside one. Runs inside jbig2dec, as Charge.
bool ChargePixels(JB2_Document* kit, std::uint64_t bytes)
{
    if (bytes <= (kit->pixelBudget - kit->pixels) / 8) {
        kit->pixels += bytes * 8;
        return true;
    }
    kit->overPixels = true;
    if (kit->guarded) {
        kit->guarded = false;
        kit->escaped = true;
        std::longjmp(kit->escape, 1);
    }
    return false;
}

void* JbigAlloc(Jbig2Allocator* allocator, size_t size)
{
    JB2_Document* kit = reinterpret_cast<KitAllocator*>(allocator)->kit;
    Charge(kit);
    const bool bitmap = kit->bitmapNext;
    kit->bitmapNext = size == sizeof(Jbig2Image);
    if (bitmap && !ChargePixels(kit, size))
        return nullptr;
    void* address = Allocate(kit, size);
    if (address && bitmap)
        BlockOf(address)->bitmap = ++kit->bitmaps;
    return address;
}

void JbigFree(Jbig2Allocator* allocator, void* address)
{
    Release(reinterpret_cast<KitAllocator*>(allocator)->kit, address);
}

void* JbigRealloc(Jbig2Allocator* allocator, void* address, size_t size)
{
    JB2_Document* kit = reinterpret_cast<KitAllocator*>(allocator)->kit;
    Charge(kit);
    kit->bitmapNext = false;
    if (!address)
        return Allocate(kit, size);
    if (size == 0) {
        Release(kit, address);
        return nullptr;
    }
    // A page of unknown height grows its bitmap as its stripes come.
    const std::size_t bitmap = BlockOf(address)->bitmap;
    const std::size_t old = BlockOf(address)->size;
    if (bitmap && size > old && !ChargePixels(kit, size - old))
        return nullptr;
    void* moved = Allocate(kit, size);
    if (!moved)
        return nullptr; // the old block stays valid, as realloc leaves it
    BlockOf(moved)->bitmap = bitmap;
    std::memcpy(moved, address, old < size ? old : size);
    Release(kit, address);
    return moved;
}

// jbig2dec's reports, debug ones included, arrive here as it works.
void Report(void* data, const char*, Jbig2Severity, uint32_t)
{
    if (data)
        Charge(static_cast<JB2_Document*>(data));
}

bool KeepPage(JB2_Document* kit, Jbig2Image* image)
{
    if (kit->pageCount == kit->pageCapacity) {
        const std::uint32_t capacity = kit->pageCapacity ? kit->pageCapacity * 2 : 4;
        auto* pages = static_cast<Jbig2Image**>(Allocate(kit, sizeof(Jbig2Image*) * capacity));
        if (!pages)
            return false;
        if (kit->pageCount)
            std::memcpy(pages, kit->pages, sizeof(Jbig2Image*) * kit->pageCount);
        Release(kit, kit->pages);
        kit->pages = pages;
        kit->pageCapacity = capacity;
    }
    kit->pages[kit->pageCount++] = image;
    return true;
}

// Every byte through the read procedure, into a block of the kit's memory.
JB2_Error ReadAll(JB2_Document* kit)
{
    for (;;) {
        if (kit->inputSize == kit->inputCapacity) {
            const std::uint64_t capacity = kit->inputCapacity ? kit->inputCapacity * 2 : kReadChunk;
            if (capacity > std::numeric_limits<std::uint32_t>::max())
                return JB2_OK; // offsets are 32-bit: the rest is out of reach
            auto* grown = static_cast<unsigned char*>(Allocate(kit, static_cast<std::size_t>(capacity)));
            if (!grown)
                return JB2_ERR_MEMORY;
            if (kit->inputSize)
                std::memcpy(grown, kit->input, static_cast<std::size_t>(kit->inputSize));
            Release(kit, kit->input);
            kit->input = grown;
            kit->inputCapacity = capacity;
        }
        const std::uint64_t room = kit->inputCapacity - kit->inputSize;
        const std::uint32_t ask = static_cast<std::uint32_t>(std::min<std::uint64_t>(room, kReadChunk));
        const std::uint32_t got =
            kit->read(kit->input + kit->inputSize, static_cast<std::uint32_t>(kit->inputSize), ask, kit->readParam);
        if (got == 0)
            return JB2_OK;
        kit->inputSize += got < ask ? got : ask;
    }
}

// The calls into jbig2dec that do its work, each left through the kit's
// escape when the work budget runs out. No object with a destructor lives
// in these frames, so the jump skips nothing of ours.
int GuardedDataIn(JB2_Document* kit, Jbig2Ctx* context, const unsigned char* data, std::size_t length)
{
    if (setjmp(kit->escape))
        return -1;
    kit->guarded = true;
    const int result = jbig2_data_in(context, data, length);
    kit->guarded = false;
    return result;
}

Jbig2Ctx* GuardedNew(JB2_Document* kit, Jbig2Options options, Jbig2GlobalCtx* globals)
{
    if (setjmp(kit->escape))
        return nullptr;
    kit->guarded = true;
    Jbig2Ctx* context = jbig2_ctx_new(&kit->allocator.base, options, globals, Report, kit);
    kit->guarded = false;
    return context;
}

void GuardedComplete(JB2_Document* kit)
{
    if (setjmp(kit->escape))
        return;
    kit->guarded = true;
    jbig2_complete_page(kit->context);
    kit->guarded = false;
}

// The pixels of the largest image made after image number `after` that is
// still alive.
std::uint64_t LargestImageSince(const JB2_Document* kit, std::uint64_t after)
{
    std::uint64_t largest = 0;
    for (const Block* block = kit->blocks; block; block = block->next)
        if (block->bitmap > after)
            largest = std::max<std::uint64_t>(largest, std::uint64_t(block->size) * 8);
    return largest;
}

// Counts what a text region draws against the pixel budget before jbig2dec
// draws it: compositing a symbol makes no allocation, so a few bytes could
// otherwise have millions of instances draw a region-sized symbol each.
bool ChargeDrawing(JB2_Document* kit, const Jbig2Step& step)
{
    const std::uint64_t each = std::min(step.regionPixels, kit->largestSymbol);
    if (each == 0 || step.instances <= (kit->pixelBudget - kit->pixels) / each) {
        kit->pixels += step.instances * each;
        return true;
    }
    kit->overPixels = true;
    return false;
}

// Feeds bytes of the input to a context, segment by segment, so that each
// text region is charged before jbig2dec reads it. As jbig2dec's own tool
// does, a segment that fails ends the feeding, and what the page holds by
// then is shown.
void Feed(JB2_Document* kit, Jbig2Ctx* context, const unsigned char* data, std::uint64_t length, bool file)
{
    std::uint64_t fed = 0;
    const auto feedTo = [&](std::uint64_t end) {
        while (fed < end && !kit->escaped) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kReadChunk, end - fed));
            if (GuardedDataIn(kit, context, data + fed, n) < 0)
                return false;
            fed += n;
        }
        return !kit->escaped;
    };
    for (const Jbig2Step& step : Jbig2Steps(data, static_cast<std::size_t>(length), file)) {
        if (step.instances && !ChargeDrawing(kit, step))
            return;
        const std::uint64_t before = kit->bitmaps;
        if (!feedTo(std::min<std::uint64_t>(step.end, length)))
            return;
        // A symbol dictionary's symbols are the images it made and kept.
        if (step.type == 0)
            kit->largestSymbol = std::max(kit->largestSymbol, LargestImageSince(kit, before));
    }
    feedTo(length);
}

// After an escape nothing of jbig2dec's may be touched again.
JB2_Error Abandon(JB2_Document* kit)
{
    ReleaseAll(kit);
    return kit->overPixels ? JB2_ERR_PIXELS : JB2_ERR_WORK;
}

JB2_Error Decode(JB2_Document* kit)
{
    const JB2_Error status = ReadAll(kit);
    if (status != JB2_OK)
        return status;
    kit->budget = std::max<std::uint64_t>(kMinimumWork, kit->inputSize * kWorkPerByte);
    if (kit->bound.Width && kit->bound.Height) {
        const std::uint64_t pageBytes = (std::uint64_t(kit->bound.Width) + 7) / 8 * kit->bound.Height;
        kit->ceiling = std::min(kit->ceiling,
                                kBoundedAllowance + kPagesPerBound * pageBytes + kInputCopies * kit->inputSize);
        // Saturated, so that neither the product nor the sum wraps.
        const Quelm::Limits& limits = Quelm::GetLimits();
        const std::uint64_t area = std::uint64_t(kit->bound.Width) * kit->bound.Height;
        const std::uint64_t multiple = limits.jbig2PixelsPerImagePixel;
        const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
        const std::uint64_t scaled = multiple && area > most / multiple ? most : area * multiple;
        kit->pixelBudget = scaled > most - limits.jbig2PixelAllowance ? most : scaled + limits.jbig2PixelAllowance;
    }
    const std::uint64_t globalsLength = std::min<std::uint64_t>(kit->globalsLength, kit->inputSize);
    const unsigned char* page = kit->input + globalsLength;
    const std::uint64_t pageLength = kit->inputSize - globalsLength;
    // Some producers embed a whole JBIG2 file, header included, where PDF
    // wants the bare segments; such data is read as the file it is.
    const bool file = globalsLength == 0 && pageLength >= sizeof kFileSignature &&
                      std::memcmp(page, kFileSignature, sizeof kFileSignature) == 0;
    for (const Jbig2Verdict verdict :
         {Jbig2ClaimsPlausible(kit->input, static_cast<std::size_t>(globalsLength), false, kit->bound),
          Jbig2ClaimsPlausible(page, static_cast<std::size_t>(pageLength), file, kit->bound)}) {
        if (verdict == Jbig2Verdict::TooManyClaims)
            return JB2_ERR_CLAIMS;
        if (verdict == Jbig2Verdict::BeyondBound)
            return JB2_ERR_BOUND;
    }

    if (globalsLength > 0) {
        // The shared segments get a context of their own, which the page's
        // context consults: a damaged dictionary then stays what it is
        // instead of ending the page's data.
        Jbig2Ctx* globals = GuardedNew(kit, JBIG2_OPTIONS_EMBEDDED, nullptr);
        if (kit->escaped)
            return Abandon(kit);
        if (!globals)
            return JB2_ERR_MEMORY;
        kit->globals = jbig2_make_global_ctx(globals);
        Feed(kit, globals, kit->input, globalsLength, false);
        if (kit->escaped)
            return Abandon(kit);
    }
    kit->context = GuardedNew(kit, file ? Jbig2Options(0) : JBIG2_OPTIONS_EMBEDDED, kit->globals);
    if (kit->escaped)
        return Abandon(kit);
    if (!kit->context)
        return JB2_ERR_MEMORY;
    Feed(kit, kit->context, page, pageLength, file);
    if (kit->escaped)
        return Abandon(kit);
    Release(kit, kit->input);
    kit->input = nullptr;
    // Embedded streams often end without an end-of-page segment; a data
    // stream without any page has nothing to complete, which the page count
    // then reports.
    GuardedComplete(kit);
    if (kit->escaped)
        return Abandon(kit);
    while (Jbig2Image* image = jbig2_page_out(kit->context)) {
        if (!KeepPage(kit, image)) {
            jbig2_release_page(kit->context, image);
            return JB2_ERR_MEMORY;
        }
    }
    // A page that ran into the ceiling or the pixel budget is incomplete:
    // refused whole rather than shown in part.
    if (kit->overPixels)
        return JB2_ERR_PIXELS;
    return kit->refused ? JB2_ERR_MEMORY : JB2_OK;
}

JB2_Error EnsureDecoded(JB2_Document* kit)
{
    if (!kit->decoded) {
        kit->decoded = true;
        kit->decodeStatus = Decode(kit);
    }
    return kit->decodeStatus;
}

const Jbig2Image* SelectedPage(const JB2_Document* kit)
{
    return kit->selected >= 0 ? kit->pages[kit->selected] : nullptr;
}

} // namespace

JB2_Error JB2_Document_Start(JB2_Handle_Document* handle, JB2_Malloc_Func alloc, JB2_Callback_Param allocParam,
                             JB2_Free_Func release, JB2_Callback_Param releaseParam, JB2_Read_Func read,
                             JB2_Callback_Param readParam, void*, std::int32_t)
{
    if (!handle || !alloc || !release || !read)
        return JB2_ERR_ARGUMENT;
    *handle = nullptr;
    void* memory = alloc(sizeof(JB2_Document), allocParam);
    if (!memory)
        return JB2_ERR_MEMORY;
    auto* kit = new (memory) JB2_Document{};
    kit->alloc = alloc;
    kit->allocParam = allocParam;
    kit->release = release;
    kit->releaseParam = releaseParam;
    kit->read = read;
    kit->readParam = readParam;
    kit->allocator.base.alloc = JbigAlloc;
    kit->allocator.base.free = JbigFree;
    kit->allocator.base.realloc = JbigRealloc;
    kit->allocator.kit = kit;
    kit->budget = kMinimumWork;
    kit->pixelBudget = std::numeric_limits<std::uint64_t>::max();
    kit->ceiling = Quelm::GetLimits().scratchBufferCeiling;
    kit->selected = -1;
    *handle = kit;
    return JB2_OK;
}

JB2_Error JB2_Document_Set_Globals_Length(JB2_Handle_Document handle, std::uint32_t length)
{
    if (!handle)
        return JB2_ERR_ARGUMENT;
    if (handle->decoded)
        return JB2_ERR_PROPERTY;
    handle->globalsLength = length;
    return JB2_OK;
}

JB2_Error JB2_Document_Set_Page_Bound(JB2_Handle_Document handle, std::uint32_t width, std::uint32_t height)
{
    if (!handle)
        return JB2_ERR_ARGUMENT;
    if (handle->decoded)
        return JB2_ERR_PROPERTY;
    handle->bound = Jbig2Bound{width, height};
    return JB2_OK;
}

JB2_Error JB2_Document_Get_Property(JB2_Handle_Document handle, std::int32_t property, std::int32_t* value)
{
    if (!handle || !value)
        return JB2_ERR_ARGUMENT;
    const JB2_Error status = EnsureDecoded(handle);
    if (status != JB2_OK)
        return status;
    if (property == JB2_PROP_PAGES) {
        *value = static_cast<std::int32_t>(handle->pageCount);
        return JB2_OK;
    }
    const Jbig2Image* page = SelectedPage(handle);
    if (!page)
        return JB2_ERR_PAGE;
    std::uint64_t result = 0;
    switch (property) {
    case JB2_PROP_PAGE_WIDTH:
        result = page->width;
        break;
    case JB2_PROP_PAGE_HEIGHT:
        result = page->height;
        break;
    case JB2_PROP_PAGE_XRES:
    case JB2_PROP_PAGE_YRES:
        result = 0; // jbig2dec keeps the page information to itself
        break;
    case JB2_PROP_PAGE_WHOLE:
        result = page->width > 0 && page->height > 0 && page->data ? 1 : 0;
        break;
    default:
        return JB2_ERR_PROPERTY;
    }
    if (result > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return JB2_ERR_PROPERTY;
    *value = static_cast<std::int32_t>(result);
    return JB2_OK;
}

JB2_Error JB2_Document_Set_Page(JB2_Handle_Document handle, std::uint32_t page)
{
    if (!handle)
        return JB2_ERR_ARGUMENT;
    const JB2_Error status = EnsureDecoded(handle);
    if (status != JB2_OK)
        return status;
    if (page >= handle->pageCount)
        return JB2_ERR_PAGE;
    handle->selected = page;
    return JB2_OK;
}

JB2_Error JB2_Document_Decompress_Page(JB2_Handle_Document handle, JB2_Scale scale, const JB2_Rect* rect,
                                       JB2_Output_Func output, JB2_Callback_Param outputParam)
{
    if (!handle || !output)
        return JB2_ERR_ARGUMENT;
    if (scale.Numerator != 1 || scale.Denominator != 1 ||
        (rect && (rect->Left || rect->Top || rect->Width || rect->Height)))
        return JB2_ERR_REGION;
    const JB2_Error status = EnsureDecoded(handle);
    if (status != JB2_OK)
        return status;
    const Jbig2Image* page = SelectedPage(handle);
    if (!page)
        return JB2_ERR_PAGE;
    const std::size_t rowBytes = (std::size_t(page->width) + 7) / 8;
    if (rowBytes == 0 || page->height == 0)
        return JB2_OK;
    auto* row = static_cast<unsigned char*>(Allocate(handle, rowBytes));
    if (!row)
        return JB2_ERR_MEMORY;
    // Bits past the page's width are cleared, so that every decoding of a
    // page gives the same bytes.
    const unsigned char lastMask =
        page->width % 8 ? static_cast<unsigned char>(0xFF << (8 - page->width % 8)) : static_cast<unsigned char>(0xFF);
    JB2_Error answer = JB2_OK;
    for (std::uint32_t r = 0; r < page->height && answer == JB2_OK; ++r) {
        std::memcpy(row, page->data + std::size_t(r) * page->stride, rowBytes);
        row[rowBytes - 1] &= lastMask;
        answer = output(row, r, page->width, 1, outputParam);
    }
    Release(handle, row);
    return answer;
}

JB2_Error JB2_Document_End(JB2_Handle_Document* handle)
{
    if (!handle || !*handle)
        return JB2_ERR_ARGUMENT;
    JB2_Document* kit = *handle;
    if (kit->context) {
        for (std::uint32_t i = 0; i < kit->pageCount; ++i)
            jbig2_release_page(kit->context, kit->pages[i]);
        jbig2_ctx_free(kit->context);
    }
    if (kit->globals)
        jbig2_global_ctx_free(kit->globals);
    // Whatever jbig2dec did not give back itself.
    ReleaseAll(kit);
    JB2_Free_Func release = kit->release;
    JB2_Callback_Param releaseParam = kit->releaseParam;
    kit->~JB2_Document();
    release(kit, releaseParam);
    *handle = nullptr;
    return JB2_OK;
}

} // namespace Zorvane::Folian::COS::Filter
