#pragma once

#include <memory>
#include <utility>

#include "folian/rendering/Renderer.h"

namespace Zorvane::Folian::DAL::Rendering {

// What every handler of one operator list receives.
struct Renderer::Walk {
    const RenderOptions& options;
    Core& document;
    // A handle of the walk's own: the caller's often lies inside a form,
    // pattern or Type 3 font that a load during the walk may evict.
    const ADP::SwapablePtr<ADP::Dictionary_Resource> resources;
    Monitor* monitor;
};

// Runs a cleanup when the scope ends, whichever way it is left; the
// cleanup must not throw.
template <class F> class ScopeExit {
public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    ~ScopeExit() { f_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F f_;
};

// The matrix product a x b (a applied first), each [a b c d e f].
inline void Multiply(const double* a, const double* b, double* out)
{
    const double r[6] = {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
                         a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
                         a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
    for (int i = 0; i < 6; ++i)
        out[i] = r[i];
}

// Enters one level of nested content (a form, a pattern cell, a Type 3
// glyph): past Limits::formNesting, or for an object already being drawn,
// raises "Folian::ERR_PDF_STRUCTURE" with the setting's name from
// `function`. Leaves the level when it goes.
class NestingLevel {
public:
    NestingLevel(Renderer& renderer, const void* object, const char* function, int line, bool type3 = false);
    ~NestingLevel();
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

private:
    Renderer& renderer_;
    bool type3_;
};

} // namespace Zorvane::Folian::DAL::Rendering
