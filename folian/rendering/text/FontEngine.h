#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct FT_FaceRec_;

namespace Zorvane::Folian::DAL::Rendering {

// FreeType's 8-bit coverage of a glyph at the engine's size, unhinted: rows
// top first, `width` bytes each; left and top are the offsets of its
// top-left corner from the glyph origin (x right, y up).
struct FontEngineBitmap {
    std::int32_t left = 0, top = 0;
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> coverage;
};

namespace Testing {
// False sends every glyph bitmap through the rasterizer, the plain path the
// tests hold the rectangle's covers against (tests only, one thread).
extern bool glyphBoxes;
} // namespace Testing

// The renderer's glyph source: one FreeType face borrowed from the
// document's font objects (never loaded or freed here), its size and
// transform summed up in a signature, and the glyph outlines loaded at
// that signature, kept until the font changes.
class FontEngine {
public:
    // One vertex of a glyph outline in 26.6 pixels, with the command of
    // the path store (move, line, the conic and cubic control points, end
    // of contour).
    struct Vertex {
        std::int32_t x, y;
        unsigned command;
    };
    struct Glyph {
        std::uint32_t index = 0;
        std::vector<Vertex> outline;
        std::int32_t bounds[4] = {0, 0, 0, 0};
        double advanceX = 0, advanceY = 0;
    };
    enum Command : unsigned { MoveTo = 1, LineTo = 2, Conic = 3, Cubic = 4, EndClose = 0x4F };
    using Bitmap = FontEngineBitmap;

    // Makes the face current (updating the signature when it changes);
    // `owner` keeps the face alive while its bitmaps are kept.
    void SetFace(FT_FaceRec_* face, std::shared_ptr<const void> owner = nullptr);
    FT_FaceRec_* Face() const { return face_; }
    // The em size in pixels, stored as int(v x 64) and applied to the face;
    // false without a face.
    bool width(double w);
    bool height(double h);
    void transform(const double* m);
    void update_signature();
    // FT_Set_Char_Size with the 26.6 width and height at 72 dpi (whole
    // pixels would draw glyphs up to half too small), then the signature.
    void update_char_size();

    // The glyph of the index at the current signature, loaded on a miss;
    // null when FreeType cannot load or decompose it.
    const Glyph* glyph(std::uint32_t index);
    // The coverage bitmap of the index at the current face and size,
    // rendered on a miss; null when FreeType cannot load or render it.
    // The bitmap does not depend on the transform, so the signature is
    // left alone.
    const Bitmap* bitmap(std::uint32_t index);
    // Drops every cached glyph (a font change).
    void Clear();

    const char* Signature() const { return signature_; }
    int ChangeStamp() const { return changeStamp_; }
    int LastError() const { return lastError_; }

private:
    int changeStamp_ = 0;
    int lastError_ = 0;
    unsigned faceTag_ = 0;
    char signature_[496] = {};
    unsigned height_ = 0, width_ = 0;
    bool hinting_ = false, flipY_ = false;
    FT_FaceRec_* face_ = nullptr;
    int resolution_ = 0;
    double transform_[6] = {1, 0, 0, 1, 0, 0};

    // At most kCaches signatures keep their glyphs; the pool is emptied on
    // every font change, so it holds glyphs of the current face only.
    static constexpr std::size_t kCaches = 32;
    std::map<std::string, std::map<std::uint32_t, std::unique_ptr<Glyph>>> caches_;
    std::map<std::uint32_t, std::unique_ptr<Glyph>>* current_ = nullptr;
    int currentStamp_ = -1;

    // Sets the face to the stored size before a glyph is loaded: the size
    // calls only store it, so repeating a size costs nothing.
    void ApplySize();
    // Coverage bitmaps by face and (width, height, index); a failed load
    // is kept as a null entry. They outlive font changes, since the face is
    // part of the key, and the engine itself: the engines of one thread
    // share them, so that a page drawn again in the open document renders
    // no glyph again. A face's entry holds its owner weakly and is taken
    // only by the same owner, so a face freed and another made at its
    // address start afresh; entries of freed faces go when a face is
    // added, and all past kBitmaps bitmaps.
    struct FaceBitmaps {
        std::weak_ptr<const void> owner;
        std::unordered_map<std::uint64_t, std::unique_ptr<Bitmap>> glyphs;
    };
    struct BitmapStore {
        std::unordered_map<FT_FaceRec_*, FaceBitmaps> faces;
        std::size_t count = 0;
        // Counts the clearings, after which no engine's entry stands.
        std::uint64_t generation = 0;
    };
    static constexpr std::size_t kBitmaps = 8192;
    // The thread's store; a face without an owner uses the engine's own.
    static BitmapStore& SharedBitmaps();
    BitmapStore ownBitmaps_;
    BitmapStore* store_ = nullptr;
    std::uint64_t storeGeneration_ = 0;
    FaceBitmaps* faceBitmaps_ = nullptr;
    std::shared_ptr<const void> owner_;
    // A bitmap of a size the keys cannot hold, until the next call.
    std::unique_ptr<Bitmap> lastBitmap_;
};

} // namespace Zorvane::Folian::DAL::Rendering
