/*
 * Copies the few entries a drawer needs from link annotations and widgets into plain structs. Each
 * handle is locked before its members are read, and the locks end with their scopes, so
 * rectangles, matrices and strings are copied out. The widget's appearance is the exception: it is
 * returned as a handle that has to be locked again before use. Both readers expect the caller to
 * hold the document lock.
 */
#include "vexel/drawing/pdf/AnnotationReader.h"

#include <algorithm>

#include "folian/ErrorCodes.h"
#include "folian/adp/graphics/Stream_XObject_Form.h"
#include "folian/adp/interactive/Dictionary_Action.h"
#include "folian/adp/interactive/Dictionary_Annotation.h"
#include "folian/adp/interactive/Dictionary_Appearance.h"
#include "folian/adp/structure/Dictionary_InteractiveForm_Field.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/values/Values.h"
#include "folian/dal/document/Core.h"

namespace Zorvane::Vexel::PDF {

namespace ADP = Folian::ADP;

namespace {

// A URI action's bytes; empty for another action or none.
std::string UriOf(ADP::SwapablePtr<ADP::Dictionary_Action> action)
{
    if (!action)
        return {};
    const ADP::Memory::AutoLockPtr lock(action);
    // The string is reached through a pointer, null when the action has no URI, so it is copied
    // while the lock still holds.
    const std::string* uri = action->Uri();
    return uri ? *uri : std::string();
}

Quelm::WString TextOf(ADP::SwapablePtr<ADP::TextString> text)
{
    if (!text)
        return {};
    const ADP::Memory::AutoLockPtr lock(text);
    return text->text;
}

} // namespace

WidgetEntries ReadWidgetEntries(Folian::DAL::Core&, const ADP::SwapablePtr<ADP::Dictionary_InteractiveForm_Field>& widget,
                                const std::string& state)
{
    WidgetEntries entries;
    auto held = widget;
    const ADP::Memory::AutoLockPtr lock(held);
    if (auto appearances = held->AP) {
        const ADP::Memory::AutoLockPtr apLock(appearances);
        entries.appearance = appearances->Normal(state);
    }
    // Without an appearance the matrix stays the identity and the box stays zeros with hasBBox
    // false.
    if (auto form = entries.appearance) {
        const ADP::Memory::AutoLockPtr formLock(form);
        std::copy(form->Matrix, form->Matrix + 6, entries.matrix.begin());
        if (form->hasBBox) {
            std::copy(form->BBox, form->BBox + 4, entries.bbox.begin());
            entries.hasBBox = true;
        }
    }
    if (auto characteristics = held->MK) {
        const ADP::Memory::AutoLockPtr mkLock(characteristics);
        entries.rotation = characteristics->Rotation();
        // Set whenever MK exists, whatever Rotation() returns.
        entries.hasRotation = true;
        entries.caption = TextOf(characteristics->CA);
        entries.rolloverCaption = TextOf(characteristics->RC);
    }
    return entries;
}

std::vector<LinkAnnotation> ReadLinkAnnotations(Folian::DAL::Core&, const PageHandle& page)
{
    std::vector<LinkAnnotation> links;
    PageHandle held = page;
    const ADP::Memory::AutoLockPtr lock(held);
    auto annots = held->Annots;
    if (!annots)
        return links;
    const ADP::Memory::AutoLockPtr annotsLock(annots);
    for (const auto& item : annots->items) {
        auto annotation = item.second;
        if (!annotation)
            continue;
        LinkAnnotation link;
        // Declared outside the try so that it outlives the annotation's lock and can be read after
        // it.
        ADP::SwapablePtr<ADP::Dictionary_Action> action;
        try {
            const ADP::Memory::AutoLockPtr annotationLock(annotation);
            const ADP::Dictionary_Annotation::Link* entries = annotation->AsLink();
            if (!entries)
                continue;
            const auto& r = annotation->rect;
            link.rect = {r.x1, r.y1, r.x2, r.y2};
            // An unusable Rect reads as zeros.
            link.hasRect = r.x1 != 0 || r.y1 != 0 || r.x2 != 0 || r.y2 != 0;
            // Takes whole groups of eight only: 20 numbers give quads at 0 and 8, then 16 + 8
            // passes 20 and the last four are dropped. Adding to i, not subtracting from size(),
            // keeps lists shorter than eight from wrapping around.
            for (std::size_t i = 0; i + 8 <= entries->quadPoints.size(); i += 8) {
                std::array<double, 8> q{};
                std::copy_n(entries->quadPoints.begin() + static_cast<std::ptrdiff_t>(i), 8, q.begin());
                link.quads.push_back(q);
            }
            // PA wins whenever it is present, even if it yields no URI; A is not tried after it.
            action = entries->PA ? entries->PA : entries->A;
        } catch (const Quelm::Errors& e) {
            // A damaged annotation (no Rect, entries of the wrong kind) is
            // passed over; the page's other links stay.
            if (!e.IsLast(Folian::ERR_PDF_OBJECT_DAMAGED) && !e.IsLast(Folian::ERR_PDF_SYNTAX))
                throw;
            continue;
        }
        link.uri = UriOf(action);
        // Reached only once the annotation was read completely, so a half-filled link never enters
        // the list. One with an empty uri is kept, and callers must check for that.
        links.push_back(std::move(link));
    }
    return links;
}

} // namespace Zorvane::Vexel::PDF
