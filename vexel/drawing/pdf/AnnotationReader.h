#pragma once

#include <array>
#include <string>
#include <vector>

#include "quelm/Types.h"
#include "vexel/core/pdf/Page.h"

namespace Zorvane::Folian::ADP {
class Stream_XObject_Form;
}
namespace Zorvane::Folian::DAL {
class Core;
}

namespace Zorvane::Vexel::PDF {

// The few entries the drawer reads of a page's annotations and widgets,
// through the typed annotation, action and appearance classes; the drawer
// asks only this reader.
struct LinkAnnotation {
    // Rect, corners ordered; valid when hasRect.
    std::array<double, 4> rect{};
    bool hasRect = false;
    // QuadPoints, eight numbers a quadrilateral.
    std::vector<std::array<double, 8>> quads;
    // The URI of the PA action when there is one, else of an A action of
    // type URI; empty without one.
    std::string uri;
};

// The page's Link annotations in Annots order; none without Annots. A link
// that does not load (no Rect) is passed over. The caller holds the
// document lock.
std::vector<LinkAnnotation> ReadLinkAnnotations(Folian::DAL::Core& core, const PageHandle& page);

// What a widget shows: its normal appearance and the captions and turn of
// its appearance characteristics (MK).
struct WidgetEntries {
    // AP N when it is a stream, else the state of N that AS names; empty
    // without one.
    Folian::ADP::SwapablePtr<Folian::ADP::Stream_XObject_Form> appearance;
    // The appearance's Matrix (identity when missing) and BBox.
    std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
    std::array<double, 4> bbox{};
    bool hasBBox = false;
    // MK R (0, 90, 180 or 270), CA and RC.
    double rotation = 0;
    bool hasRotation = false;
    Quelm::WString caption, rolloverCaption;
};

// The widget's entries; `state` is its AS name (empty without AS). The caller holds the document lock
// and pins the widget.
WidgetEntries ReadWidgetEntries(Folian::DAL::Core& core,
                                const Folian::ADP::SwapablePtr<Folian::ADP::Dictionary_InteractiveForm_Field>& widget,
                                const std::string& state);

} // namespace Zorvane::Vexel::PDF
