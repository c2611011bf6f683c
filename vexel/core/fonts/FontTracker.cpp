#include "vexel/core/fonts/FontTracker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "quelm/Limits.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/fonts/FontRegistry.h"
#include "vexel/core/fonts/FreeType.h"

namespace Zorvane::Vexel {

namespace {

constexpr const char* kGetSystemFontData = "Vexel::FontTracker::GetSystemFontData";

// The whole regular file, at most `limit` bytes; false when it cannot be
// opened, is no regular file, is larger or reads short.
bool ReadWholeFile(const std::string& path, std::uint64_t limit, FontBytes& out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
              static_cast<std::uint64_t>(info.st_size) <= limit;
    if (ok) {
        out.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t got = ::read(fd, out.data() + done, out.size() - done);
            if (got <= 0) {
                ok = false;
                break;
            }
            done += static_cast<std::size_t>(got);
        }
    }
    ::close(fd);
    if (!ok)
        FontBytes().swap(out);
    return ok;
}

// Whether GetSystemFontData finds a file for the name rather than raising:
// a font that is not installed is asked for at every character measured,
// and a raise each time cost a sixth of a large page's conversion.
bool HasSystemFontFile(const Quelm::WString& name)
{
    if (name.empty())
        return false;
    const std::shared_ptr<const SystemFontFiles> files = FindSystemFontFiles();
    return files && (files->fallback || files->byName.count(name) != 0);
}

} // namespace

FontBytesPtr FontDataCache::GetFontData(const Quelm::WString& name, bool wholeCollection, int& faceIndex)
{
    // The bytes are the whole file whatever `wholeCollection` says, so one
    // entry serves both requests.
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& [key, entry] : entries_) {
        if (key == name) {
            faceIndex = entry.faceIndex;
            return entry.bytes;
        }
    }
    auto bytes = std::make_shared<FontBytes>();
    std::uint64_t size = 0;
    Entry entry;
    FontTracker::GetSystemFontData(name, wholeCollection, *bytes, size, &entry.faceIndex);
    ++reads_;
    entry.bytes = std::move(bytes);
    entries_.emplace_back(name, entry);
    faceIndex = entry.faceIndex;
    return entry.bytes;
}

void FontDataCache::Drop(const Quelm::WString& name, const FontBytesPtr& bytes)
{
    std::lock_guard<std::mutex> guard(lock_);
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const auto& item) { return item.first == name && item.second.bytes == bytes; }),
                   entries_.end());
}

std::size_t FontDataCache::GetReadCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return reads_;
}

FontTracker::FontTracker(std::shared_ptr<FreeType::Library> library, const Quelm::WString& name,
                         const Quelm::WString& faceName, const Quelm::WString& extra, double size, int color, bool bold,
                         bool italic, bool strikeOut, bool underline, std::shared_ptr<FontDataCache> cache)
    : library_(std::move(library)), cache_(std::move(cache)), name_(name), faceName_(faceName.empty() ? name : faceName),
      extra_(extra), size_(size), color_(color),
      style_(static_cast<std::uint8_t>((bold ? kBold : 0) | (italic ? kItalic : 0) | (strikeOut ? kStrikeOut : 0) |
                                       (underline ? kUnderline : 0)))
{
}

FontTracker::~FontTracker()
{
    // FreeType reads the bytes in place: the face goes first.
    face_.reset();
    bytes_.reset();
}

FontBytesPtr FontTracker::FindFontBytes() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return bytes_;
}

bool FontTracker::TryLoadFace(bool wholeCollection, FontBytesPtr& bytes, std::shared_ptr<FreeType::Face>& face) const
{
    int faceIndex = 0;
    if (!HasSystemFontFile(name_)) {
        // As the raise below would end.
        bytes.reset();
        return false;
    }
    try {
        if (cache_) {
            bytes = cache_->GetFontData(name_, wholeCollection, faceIndex);
        } else {
            auto own = std::make_shared<FontBytes>();
            std::uint64_t size = 0;
            GetSystemFontData(name_, wholeCollection, *own, size, &faceIndex);
            bytes = std::move(own);
        }
    } catch (const Quelm::Errors&) {
        // An unreadable font answers the caller's fallback; the next query
        // tries again.
        bytes.reset();
        return false;
    }
    try {
        face = std::make_shared<FreeType::Face>(library_, bytes->data(), bytes->size(), faceIndex);
        return true;
    } catch (const Quelm::Errors&) {
        if (cache_)
            cache_->Drop(name_, bytes);
        bytes.reset();
        return false;
    }
}

bool FontTracker::LoadFace(FontBytesPtr& bytes, std::shared_ptr<FreeType::Face>& face) const
{
    return TryLoadFace(false, bytes, face) || TryLoadFace(true, bytes, face);
}

bool FontTracker::SelectCharmap(int kind)
{
    if (charmap_ == kind)
        return true;
    if ((refusedCharmaps_ & (1u << kind)) != 0)
        return false;
    // A refusal leaves the selected charmap as it was.
    if (!face_->SetCharmap(kind)) {
        refusedCharmaps_ |= 1u << kind;
        return false;
    }
    charmap_ = kind;
    return true;
}

double FontTracker::GetCharAdvance(std::uint16_t code, double fallback)
{
    std::unique_lock<std::mutex> lock(mutex_);
    double value = 0.0;
    if (code < 256 && advances_[code] != 0.0) {
        value = advances_[code];
    } else {
        if (!face_) {
            // The bytes come from the table's cache under the cache's lock,
            // and the face opens under the library's: neither while this
            // tracker's lock is held, so a thread holds one lock at a time.
            lock.unlock();
            FontBytesPtr bytes;
            std::shared_ptr<FreeType::Face> face;
            const bool loaded = LoadFace(bytes, face);
            lock.lock();
            if (!face_) {
                if (!loaded)
                    return fallback;
                bytes_ = std::move(bytes);
                face_ = std::move(face);
            }
        }
        std::uint32_t glyph = 0;
        if (SelectCharmap(1))
            glyph = face_->GetCharIndex(code);
        if (glyph == 0 && SelectCharmap(5)) {
            for (const std::uint32_t offset : {0x0000u, 0xF000u, 0xF100u, 0xF200u}) {
                if ((glyph = face_->GetCharIndex(code + offset)) != 0)
                    break;
            }
        }
        if (glyph == 0)
            return fallback;
        if (!face_->TryGetGlyphHorAdvance(glyph, value))
            return fallback;
        if (code < 256)
            advances_[code] = value;
    }
    return value < 0.01 ? fallback : value;
}

bool FontTracker::GetSystemFontData(const Quelm::WString& name, bool wholeCollection, FontBytes& out,
                                    std::uint64_t& outSize, int* faceIndex)
{
    (void)wholeCollection; // the file is always read whole; the face index picks the style
    FontBytes().swap(out);
    outSize = 0;
    if (name.empty())
        Raise(wrongParam, kGetSystemFontData, 243);
    const std::shared_ptr<const SystemFontFiles> files = FindSystemFontFiles();
    const SystemFontFile* file = nullptr;
    if (files) {
        const auto it = files->byName.find(name);
        file = it != files->byName.end() ? &it->second : files->fallback ? &*files->fallback : nullptr;
    }
    if (!file)
        Raise(externalResourceNotFound, kGetSystemFontData, 305);
    if (!ReadWholeFile(file->file, Quelm::GetLimits().streamDecodedSize, out))
        Raise(unknown, kGetSystemFontData, 293);
    outSize = out.size();
    if (faceIndex)
        *faceIndex = file->faceIndex;
    return true;
}

} // namespace Zorvane::Vexel
