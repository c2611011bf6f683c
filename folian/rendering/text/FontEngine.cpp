/*
 * Turns the glyphs of one FreeType face into flat outline lists and 8-bit coverage bitmaps,
 * caching both. Setters record size and matrix, then rebuild a text signature and bump a change
 * stamp; the next outline request sees the new stamp and picks the glyph map filed under that
 * signature. Bitmaps take another path: they are keyed by face, size and glyph index in a store
 * that engines on the same thread share when their face has an owner. Returned pointers belong to
 * these caches and die when the caches are flushed.
 */
#include "folian/rendering/text/FontEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BITMAP_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Zorvane::Folian::DAL::Rendering {

namespace {

// FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP, and FT_LOAD_NO_BITMAP |
// FT_LOAD_FORCE_AUTOHINT with hinting on.
constexpr FT_Int32 kLoadUnhinted = 10;
constexpr FT_Int32 kLoadHinted = 40;

// FreeType reports where a contour starts but not where it ends, so `open` remembers a pending
// contour. The next move closes it, and glyph() must call Close() once more for the last one.
struct Decomposer {
    std::vector<FontEngine::Vertex>* out;
    bool open = false;
    void Close()
    {
        if (open)
            out->push_back({0, 0, FontEngine::EndClose});
        open = false;
    }
};

int OnMoveTo(const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposer*>(user);
    d->Close();
    d->out->push_back({std::int32_t(to->x), std::int32_t(to->y), FontEngine::MoveTo});
    d->open = true;
    return 0;
}
int OnLineTo(const FT_Vector* to, void* user)
{
    static_cast<Decomposer*>(user)->out->push_back({std::int32_t(to->x), std::int32_t(to->y), FontEngine::LineTo});
    return 0;
}
// A quadratic segment becomes two consecutive Conic vertices, control point then end point; a
// cubic one becomes three. A reader of the outline has to consume them in those groups.
int OnConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposer*>(user);
    d->out->push_back({std::int32_t(control->x), std::int32_t(control->y), FontEngine::Conic});
    d->out->push_back({std::int32_t(to->x), std::int32_t(to->y), FontEngine::Conic});
    return 0;
}
int OnCubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposer*>(user);
    d->out->push_back({std::int32_t(c1->x), std::int32_t(c1->y), FontEngine::Cubic});
    d->out->push_back({std::int32_t(c2->x), std::int32_t(c2->y), FontEngine::Cubic});
    d->out->push_back({std::int32_t(to->x), std::int32_t(to->y), FontEngine::Cubic});
    return 0;
}

} // namespace

// The bitmap entry belongs to the old face, so it is dropped here; the outline map is reselected
// through the stamp that update_signature() bumps.
void FontEngine::SetFace(FT_FaceRec_* face, std::shared_ptr<const void> owner)
{
    if (face == face_)
        return;
    face_ = face;
    owner_ = std::move(owner);
    faceBitmaps_ = nullptr;
    update_signature();
}

// The size and the transform change the signature only when they change,
// so that a string repeating them selects no cache again.
bool FontEngine::width(double w)
{
    // Sizes are kept in 26.6 fixed point, truncated: 12.5 becomes 800. The value is stored even
    // without a face, and the return value tells whether a face is set, not whether the size
    // changed.
    const unsigned v = unsigned(int(w * 64));
    const bool changed = v != width_;
    width_ = v;
    if (!face_)
        return false;
    if (changed)
        update_char_size();
    return true;
}

bool FontEngine::height(double h)
{
    const unsigned v = unsigned(int(h * 64));
    const bool changed = v != height_;
    height_ = v;
    if (!face_)
        return false;
    if (changed)
        update_char_size();
    return true;
}

void FontEngine::transform(const double* m)
{
    // The comparison is bytewise, so `m` must supply as many doubles as transform_ holds.
    if (std::memcmp(transform_, m, sizeof transform_) == 0)
        return;
    std::memcpy(transform_, m, sizeof transform_);
    if (face_)
        update_signature();
}

void FontEngine::update_signature()
{
    if (!face_)
        return;
    // Whatever alters an outline glyph or its advance has to appear in this key, or glyph() would
    // return entries made under other settings. Matrix entries are written as 16.16 hex: 1.0 gives
    // 00010000 and -0.5 gives FFFF8000.
    int n = std::snprintf(signature_, sizeof signature_, "%u,%d:%dx%d,%d,%d,%08X", faceTag_, resolution_,
                          int(height_), int(width_), hinting_ ? 1 : 0, flipY_ ? 1 : 0, 0u);
    if (n > 0 && std::size_t(n) < sizeof signature_)
        std::snprintf(signature_ + n, sizeof signature_ - std::size_t(n), ",%08X%08X%08X%08X%08X%08X",
                      unsigned(int(transform_[0] * 65536)), unsigned(int(transform_[1] * 65536)),
                      unsigned(int(transform_[2] * 65536)), unsigned(int(transform_[3] * 65536)),
                      unsigned(int(transform_[4] * 65536)), unsigned(int(transform_[5] * 65536)));
    ++changeStamp_;
}

void FontEngine::update_char_size()
{
    if (!face_)
        return;
    ApplySize();
    update_signature();
}

void FontEngine::ApplySize()
{
    // Other users of the face (the font objects) may size it too, so the
    // size is set again before every load; loads happen on cache misses
    // only.
    if (resolution_)
        FT_Set_Char_Size(face_, width_, height_, FT_UInt(resolution_), FT_UInt(resolution_));
    else
        FT_Set_Char_Size(face_, width_, height_, 72, 72);
}

void FontEngine::Clear()
{
    caches_.clear();
    // current_ points into the map just emptied, so it must be reset too. Bitmaps are kept.
    current_ = nullptr;
    currentStamp_ = -1;
}

FontEngine::BitmapStore& FontEngine::SharedBitmaps()
{
    // One store per thread needs no lock, but an engine used from another thread finds a different
    // store, which bitmap() detects by comparing addresses.
    thread_local BitmapStore store;
    return store;
}

const FontEngine::Bitmap* FontEngine::bitmap(std::uint32_t index)
{
    if (!face_)
        return nullptr;
    BitmapStore& store = owner_ ? SharedBitmaps() : ownBitmaps_;
    // Another engine may have erased entries since the last call; a changed generation means the
    // remembered pointer could dangle and must be looked up again.
    if (&store != store_ || store.generation != storeGeneration_)
        faceBitmaps_ = nullptr;
    if (!faceBitmaps_) {
        if (store.count >= kBitmaps) {
            store.faces.clear();
            store.count = 0;
            ++store.generation;
        }
        auto found = store.faces.find(face_);
        if (found == store.faces.end()) {
            // Entries of freed faces go first.
            bool erased = false;
            // An entry without an owner also counts as expired, so a private store drops its
            // previous face when a new one is added.
            for (auto it = store.faces.begin(); it != store.faces.end();)
                if (it->second.owner.expired()) {
                    store.count -= it->second.glyphs.size();
                    it = store.faces.erase(it);
                    erased = true;
                } else {
                    ++it;
                }
            if (erased)
                ++store.generation;
            found = store.faces.emplace(face_, FaceBitmaps{}).first;
            found->second.owner = owner_;
        } else if (found->second.owner.owner_before(owner_) || owner_.owner_before(found->second.owner)) {
            // Another face at a freed one's address.
            store.count -= found->second.glyphs.size();
            // Ownership is compared by control block, which still works after the old owner has
            // expired. The entry itself stays in place, so the generation need not change.
            found->second.glyphs.clear();
            found->second.owner = owner_;
        }
        faceBitmaps_ = &found->second;
        store_ = &store;
        storeGeneration_ = store.generation;
    }
    // Width takes the top 20 bits, height the next 12, the index the low 32. A height of 4896
    // would be masked to 800 and collide with it, so sizes out of range bypass the cache.
    const std::uint64_t key = (std::uint64_t(width_ & 0xFFFFF) << 44) | (std::uint64_t(height_ & 0xFFF) << 32) | index;
    const bool exact = width_ < (1u << 20) && height_ < (1u << 12);
    if (exact)
        if (const auto hit = faceBitmaps_->glyphs.find(key); hit != faceBitmaps_->glyphs.end())
            return hit->second.get();

    ApplySize();
    std::unique_ptr<Bitmap> b;
    lastError_ = FT_Load_Glyph(face_, index, kLoadUnhinted);
    if (lastError_ == 0 && FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) == 0 &&
        face_->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        const FT_Bitmap& source = face_->glyph->bitmap;
        b = std::make_unique<Bitmap>();
        b->left = face_->glyph->bitmap_left;
        b->top = face_->glyph->bitmap_top;
        b->width = source.width;
        b->height = source.rows;
        b->coverage.resize(std::size_t(source.width) * source.rows);
        // FreeType's pitch is negative for bottom-up rows.
        for (unsigned y = 0; y < source.rows; ++y) {
            // With 3 rows and a pitch of -8, the top row starts at byte 16. Only `width` bytes are
            // copied per row, leaving the padding out.
            const unsigned char* row = source.pitch >= 0
                                           ? source.buffer + std::ptrdiff_t(y) * source.pitch
                                           : source.buffer + std::ptrdiff_t(source.rows - 1 - y) * -source.pitch;
            std::memcpy(b->coverage.data() + std::size_t(y) * source.width, row, source.width);
        }
    }
    const Bitmap* result = b.get();
    if (exact) {
        // A failed render is stored as null, so it is not tried again. An uncached bitmap lives
        // only until the next uncached one replaces it.
        faceBitmaps_->glyphs[key] = std::move(b);
        ++store_->count;
    } else {
        lastBitmap_ = std::move(b);
    }
    return result;
}

const FontEngine::Glyph* FontEngine::glyph(std::uint32_t index)
{
    if (!face_)
        return nullptr;
    if (currentStamp_ != changeStamp_ || !current_) {
        const std::string key = signature_;
        auto it = caches_.find(key);
        if (it == caches_.end()) {
            if (caches_.size() >= kCaches)
                caches_.clear();
            it = caches_.emplace(key, std::map<std::uint32_t, std::unique_ptr<Glyph>>{}).first;
        }
        current_ = &it->second;
        currentStamp_ = changeStamp_;
    }
    if (const auto hit = current_->find(index); hit != current_->end())
        return hit->second.get();

    ApplySize();
    lastError_ = FT_Load_Glyph(face_, index, hinting_ ? kLoadHinted : kLoadUnhinted);
    // Unlike bitmaps, failures here are not cached, and each new request loads again.
    if (lastError_ != 0 || face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return nullptr;
    auto g = std::make_unique<Glyph>();
    g->index = index;
    Decomposer d{&g->outline};
    FT_Outline_Funcs funcs{};
    funcs.move_to = OnMoveTo;
    funcs.line_to = OnLineTo;
    funcs.conic_to = OnConicTo;
    funcs.cubic_to = OnCubicTo;
    if (FT_Outline_Decompose(&face_->glyph->outline, &funcs, &d) != 0)
        return nullptr;
    d.Close();
    if (!g->outline.empty()) {
        std::int32_t x1 = g->outline[0].x, y1 = g->outline[0].y, x2 = x1, y2 = y1;
        for (const Vertex& v : g->outline) {
            // EndClose carries 0,0 as a filler, which would pull the box to the origin.
            if (v.command == EndClose)
                continue;
            x1 = std::min(x1, v.x);
            y1 = std::min(y1, v.y);
            x2 = std::max(x2, v.x);
            y2 = std::max(y2, v.y);
        }
        // Rounding outward to whole pixels keeps the outline inside: x from -10 to 650 gives -1 to
        // 11. Control points count too, so the box can be larger than the curve.
        g->bounds[0] = std::int32_t(std::floor(x1 / 64.0));
        g->bounds[1] = std::int32_t(std::floor(y1 / 64.0));
        g->bounds[2] = std::int32_t(std::ceil(x2 / 64.0));
        g->bounds[3] = std::int32_t(std::ceil(y2 / 64.0));
    }
    const double ax = face_->glyph->advance.x / 64.0, ay = face_->glyph->advance.y / 64.0;
    g->advanceX = transform_[0] * ax + transform_[2] * ay + transform_[4];
    g->advanceY = transform_[1] * ax + transform_[3] * ay + transform_[5];
    const Glyph* result = g.get();
    (*current_)[index] = std::move(g);
    return result;
}

} // namespace Zorvane::Folian::DAL::Rendering
