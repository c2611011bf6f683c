#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct FT_FaceRec_;

namespace Zorvane::Folian::DAL::Rendering {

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

    // Makes the face current (updating the signature when it changes).
    void SetFace(FT_FaceRec_* face);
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
};

} // namespace Zorvane::Folian::DAL::Rendering
