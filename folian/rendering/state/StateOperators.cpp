/*
 * Applies the graphics state and text state operators to the renderer's current state.
 * StateOperator picks out the operators handled here and either sets a field or passes the work to
 * the q, Q, Tf and gs methods. Q and RestoreState both restore a saved state through PopState,
 * which keeps the colour space names, glyph cache, colour cache and solid colours in step with it.
 * The stack floor set by SaveState keeps Q within the entries pushed since then, and RestoreState
 * later removes what remains above it.
 */
#include "folian/rendering/Renderer.h"

#include <algorithm>

#include "folian/ErrorCodes.h"
#include "folian/adp/content/GraphicsStateOperators.h"
#include "folian/adp/content/TextOperators.h"
#include "folian/adp/graphics/Dictionary_GraphicsStateParameter.h"
#include "folian/dal/document/Core.h"
#include "folian/rendering/core/Walk.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL::Rendering {

namespace {

// PopState raises under this name even when RestoreState is its caller.
constexpr const char* kNameQ = "Zorvane::Folian::DAL::Rendering::Renderer::ProcessOperator_Q";
constexpr const char* kGs = "Zorvane::Folian::DAL::Rendering::Renderer::ProcessOperator_gs";

// The blend modes by name, in the order a BM array is read against.
struct BlendName {
    const char* name;
    std::int32_t code;
};
constexpr BlendName kBlendModes[] = {
    {"Normal", 1},      {"Multiply", 14},   {"Screen", 15},     {"Overlay", 16},
    {"Darken", 17},     {"Lighten", 18},    {"ColorDodge", 19}, {"ColorBurn", 20},  {"HardLight", 21},
    {"SoftLight", 22},  {"Difference", 23}, {"Exclusion", 24},
};

// Families other than these four, and an unset space, give an empty name.
const char* FamilyName(const ADP::SwapablePtr<ADP::ColorSpace>& space)
{
    if (!space.IsSet())
        return "";
    switch (space->family) {
    case ADP::ColorSpace::DeviceGray: return "DeviceGray";
    case ADP::ColorSpace::DeviceRGB: return "DeviceRGB";
    case ADP::ColorSpace::DeviceCMYK: return "DeviceCMYK";
    case ADP::ColorSpace::Pattern: return "Pattern";
    default: return "";
    }
}

} // namespace

// The first name of the entry the table knows gives the mode; none,
// Normal.
std::int32_t BlendModeCode(const std::vector<std::string>& names)
{
    // The entry's order decides, not the table's: Hue then Multiply skips the unknown Hue and
    // gives 14, while Screen then Multiply gives 15.
    for (const std::string& name : names)
        for (const BlendName& mode : kBlendModes)
            if (name == mode.name)
                return mode.code;
    return 1;
}

// Makes the top stack entry the current state. The stack must not be empty, which both callers
// check. The comparisons come before the move because they need the outgoing state as well as the
// saved one.
void Renderer::PopState()
{
    GraphicsState& saved = stack.back();
    if (!(saved.strokeColorSpace == state.strokeColorSpace))
        strokeColorSpaceName = FamilyName(saved.strokeColorSpace);
    if (!(saved.fillColorSpace == state.fillColorSpace))
        fillColorSpaceName = FamilyName(saved.fillColorSpace);
    // Cached glyphs are dropped only when the font differs, so a q and Q pair around unchanged
    // text keeps them.
    if (!(saved.font == state.font))
        EmptyGlyphCache();
    if (!(saved.blackGeneration == state.blackGeneration) || !(saved.undercolorRemoval == state.undercolorRemoval))
        colorCache.clear();
    // The entry is removed on the next line, so its contents can be moved out instead of copied.
    state = std::move(saved);
    stack.pop_back();
    --stackDepth;
    // Inside an uncoloured pattern cell the solid colours keep their values, whatever the restored
    // state holds.
    if (uncoloredPatternCell)
        return;
    // By now the state is restored and the entry gone, so this error does not undo the pop.
    if (colorModel != 20 && colorModel != 30 && colorModel != 40)
        Folian::Raise(ERR_INCONSISTENCY, kNameQ, 1);
    // The colour models 20, 30 and 40 take 1, 3 and 4 components. A restored colour with another
    // count leaves the matching solid colour as it was.
    const std::size_t count = colorModel == 20 ? 1 : colorModel == 30 ? 3 : 4;
    if (state.strokeColor.size() == count)
        solidStroke = state.strokeColor;
    if (state.fillColor.size() == count)
        solidFill = state.fillColor;
}

void Renderer::ProcessOperator_Q()
{
    if (pathUnderConstruction || clipPending || textObjectOpen)
        return;
    // A q past the nesting limit was only counted, so its Q must only count down. After two
    // ignored pushes, the first two Q operators pop nothing and the third restores a state.
    if (ignoredPushes > 0) {
        --ignoredPushes;
        return;
    }
    // At the floor the top entry is the one SaveState pushed, and only RestoreState may take it.
    if (stack.empty() || stackDepth == stackFloor)
        return;
    PopState();
}

// Undoes SaveState and consumes its record; a null record changes nothing.
void Renderer::RestoreState(std::unique_ptr<SavedState> saved)
{
    if (!saved)
        return;
    textObjectOpen = pathUnderConstruction = clipPending = false;
    // Entries left by unbalanced q operators are dropped without being applied. With a floor of 3
    // and a depth of 5, two go and the entry SaveState pushed is on top.
    while (stackDepth > stackFloor && !stack.empty()) {
        stack.pop_back();
        --stackDepth;
    }
    // The old floor has to be back before the test below: against a floor of 3, a depth of 3 would
    // not pop, but against the earlier floor of 1 it does.
    stackFloor = saved->stackFloor;
    if (!stack.empty() && stackDepth > stackFloor)
        PopState();
    textObjectOpen = saved->textObjectOpen;
    pathUnderConstruction = saved->pathUnderConstruction;
    clipPending = saved->clipPending;
    std::copy(saved->textMatrix, saved->textMatrix + 6, textMatrix);
    std::copy(saved->textLineMatrix, saved->textLineMatrix + 6, textLineMatrix);
    std::copy(saved->baseMatrix, saved->baseMatrix + 6, baseMatrix);
    // Colours cached since SaveState are not carried into the restored state.
    colorCache.clear();
}

// Selects a font by resource name and sets the size. A name that is not found keeps the current
// font but still changes the size, so F1 at 9 followed by an unknown F7 at 11 leaves F1 at 11.
void Renderer::ProcessOperator_Tf(Core& document, const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources,
                                  const std::string& name, double size, bool makeFontFromName)
{
    if (resources.IsSet()) {
        const auto& fonts = resources->Font.entries;
        const auto it = fonts.find(name);
        // Choosing the same font again keeps the glyph cache.
        if (it != fonts.end() && it->second.IsSet() && !(it->second == state.font)) {
            state.font = it->second;
            EmptyGlyphCache();
        }
    }
    // The name is tried as a standard font only while no font is set at all, not whenever the
    // lookup fails.
    if (!state.font.IsSet() && makeFontFromName) {
        state.font = document.CreateStdFontADP(name);
        EmptyGlyphCache();
    }
    state.fontSize = size;
}

// Applies the entries of a named graphics state dictionary in the order of the code below, not in
// the order they are written. Nothing is rolled back on an error: with LW 7 and LC 3 the width
// becomes 7, then LC raises and ML is not reached. The last argument of Raise numbers the failed
// check within this method.
void Renderer::ProcessOperator_gs(const RenderOptions& options, Core& document,
                                  const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources,
                                  const std::string& name)
{
    if (!resources.IsSet())
        Folian::Raise(ERR_PDF_STRUCTURE, kGs, 1);
    const auto& states = resources->ExtGState.entries;
    const auto it = states.find(name);
    if (it == states.end() || !it->second.IsSet())
        Folian::Raise(ERR_PDF_STRUCTURE, kGs, 2);
    // g refers to the object behind this handle, so the handle stays in scope as long as g is
    // used.
    const ADP::SwapablePtr<ADP::Dictionary_GraphicsStateParameter> handle = it->second;
    const ADP::Dictionary_GraphicsStateParameter& g = *handle.operator->();
    if (g.LW.IsSet())
        state.lineWidth = g.LW->AsReal();
    if (g.LC.IsSet()) {
        if (g.LC->value < 0 || g.LC->value > 2)
            Folian::Raise(ERR_PDF_SYNTAX, kGs, 3);
        state.lineCap = std::int32_t(g.LC->value);
    }
    if (g.LJ.IsSet()) {
        if (g.LJ->value < 0 || g.LJ->value > 2)
            Folian::Raise(ERR_PDF_SYNTAX, kGs, 4);
        state.lineJoin = std::int32_t(g.LJ->value);
    }
    if (g.ML.IsSet())
        state.miterLimit = g.ML->AsReal();
    if (g.D.IsSet()) {
        const auto& items = g.D->items;
        if (items.size() != 1 || !items[0].first.IsSet() || !items[0].second.IsSet())
            Folian::Raise(ERR_PDF_SYNTAX, kGs, 5);
        std::vector<double> dashes;
        // Unset numbers are left out of the dash array instead of counting as zero.
        for (const auto& number : items[0].first->items)
            if (number.IsSet())
                dashes.push_back(number->AsReal());
        state.dashArray = std::move(dashes);
        state.dashPhase = items[0].second->AsReal();
    }
    // The rendering intent is checked but not stored; the same goes for OPM below.
    if (g.RI.IsSet()) {
        const std::string& ri = g.RI->value;
        if (ri != "AbsoluteColorimetric" && ri != "RelativeColorimetric" && ri != "Saturation" && ri != "Perceptual")
            Folian::Raise(ERR_PDF_SYNTAX, kGs, 6);
    }
    if (g.OPM.IsSet() && g.OPM->value != 0 && g.OPM->value != 1)
        Folian::Raise(ERR_PDF_SYNTAX, kGs, 7);
    if (g.Font.IsSet()) {
        const auto& items = g.Font->items;
        if (items.size() != 1 || !items[0].first.IsSet() || !items[0].second.IsSet())
            Folian::Raise(ERR_PDF_SYNTAX, kGs, 8);
        if (!(items[0].first == state.font)) {
            state.font = items[0].first;
            EmptyGlyphCache();
        }
        state.fontSize = items[0].second->AsReal();
    }
    // A function wins over a name, which wins over the first form.
    auto function = [&](const ADP::SwapablePtr<ADP::Function>& second, const ADP::SwapablePtr<ADP::Name>& secondName,
                        const ADP::SwapablePtr<ADP::Function>& first, ADP::SwapablePtr<ADP::Function>& current,
                        int line) {
        // Example: with BG2 as the name Default and BG as a function, the name wins and the
        // current function is removed. With neither form given, the current function stays.
        const ADP::SwapablePtr<ADP::Function>& given = second.IsSet() ? second : first;
        if (second.IsSet() || (!secondName.IsSet() && first.IsSet())) {
            // As in PopState, a change of function empties the colour cache, while setting the
            // same one again keeps it.
            if (!(given == current))
                colorCache.clear();
            current = given;
        } else if (secondName.IsSet()) {
            if (secondName->value != "Default")
                Folian::Raise(ERR_PDF_SYNTAX, kGs, line);
            if (current.IsSet())
                colorCache.clear();
            current = {};
        }
    };
    function(g.BG2Function, g.BG2Name, g.BG, state.blackGeneration, 9);
    function(g.UCR2Function, g.UCR2Name, g.UCR, state.undercolorRemoval, 10);
    // A BM with no known name resets the mode to Normal, but a missing BM leaves the mode alone.
    if (!g.BM.empty())
        state.blendMode = BlendModeCode(g.BM);
    if (g.CA.IsSet())
        state.strokeAlpha = g.CA->AsReal();
    if (g.ca.IsSet())
        state.fillAlpha = g.ca->AsReal();
    if (g.AIS.IsSet())
        state.alphaIsShape = g.AIS->value;
    // None removes the mask together with its bytes and size. The name is tested first, so a
    // dictionary is used only when no name is set.
    if (g.SMaskName.IsSet()) {
        if (g.SMaskName->value != "None")
            Folian::Raise(ERR_PDF_SYNTAX, kGs, 11);
        state.softMask = {};
        state.softMaskBytes.reset();
        state.softMaskWidth = state.softMaskHeight = 0;
    } else if (g.SMaskDictionary.IsSet()) {
        state.softMask = g.SMaskDictionary;
        LoadSoftMask(options, document, resources);
    }
}

// Returns false only for operators outside the two ranges, leaving them to the caller. True means
// the operator belongs here, even if it was ignored.
bool Renderer::StateOperator(Walk& walk, const ADP::Content::Operator& op)
{
    using namespace ADP::Content;
    const std::int32_t type = op.type;
    // The range tests depend on the order of the operator constants, so one added between these
    // bounds is claimed here too.
    if (!((type >= kq && type <= kgs) || (type >= kTc && type <= kTs)))
        return false;
    // While a path or a pending clip is open, these operators are consumed without effect. An open
    // text object blocks only q and Q.
    if (pathUnderConstruction || clipPending)
        return true;
    switch (type) {
    case kq:
        if (textObjectOpen)
            break;
        // Pushes beyond the limit are counted so that their Q operators can be matched later
        // without popping a real entry.
        if (stack.size() >= Quelm::GetLimits().graphicsStateNesting)
            ++ignoredPushes;
        else
            PushGraphicsState();
        break;
    case kQ: ProcessOperator_Q(); break;
    case kcm: {
        const ADP::Matrix& m = static_cast<const Operator_cm&>(op).matrix;
        const double a[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
        // The operator's matrix is the first factor, and the CTM is both the second factor and the
        // result.
        Multiply(a, state.ctm, state.ctm);
        break;
    }
    case kw: state.lineWidth = static_cast<const Operator_w&>(op).lineWidth; break;
    // Out of range values are clamped here, so a cap of 5 becomes 2, whereas gs raises for an LC
    // of 3.
    case kJ: state.lineCap = std::clamp(static_cast<const Operator_J&>(op).lineCap, 0, 2); break;
    case kj: state.lineJoin = std::clamp(static_cast<const Operator_j&>(op).lineJoin, 0, 2); break;
    case kM: state.miterLimit = static_cast<const Operator_M&>(op).miterLimit; break;
    case kd: {
        const auto& d = static_cast<const Operator_d&>(op);
        state.dashArray = d.dashArray;
        state.dashPhase = d.dashPhase;
        break;
    }
    case kgs: ProcessOperator_gs(walk.options, walk.document, walk.resources, static_cast<const Operator_gs&>(op).name); break;
    case kTc: state.charSpacing = static_cast<const Operator_Tc&>(op).charSpacing; break;
    case kTw: state.wordSpacing = static_cast<const Operator_Tw&>(op).wordSpacing; break;
    case kTz: state.horizontalScaling = static_cast<const Operator_Tz&>(op).horizontalScaling; break;
    case kTL: state.leading = static_cast<const Operator_TL&>(op).leading; break;
    case kTf: {
        const auto& f = static_cast<const Operator_Tf&>(op);
        ProcessOperator_Tf(walk.document, walk.resources, f.fontName, f.fontSize, walk.options.makeFontFromName);
        break;
    }
    case kTr: state.textRenderMode = std::clamp(std::int32_t(static_cast<const Operator_Tr&>(op).renderMode), 0, 7); break;
    case kTs: state.textRise = static_cast<const Operator_Ts&>(op).rise; break;
    default: break; // ri, i
    }
    return true;
}

} // namespace Zorvane::Folian::DAL::Rendering
