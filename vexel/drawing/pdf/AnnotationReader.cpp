#include "vexel/drawing/pdf/AnnotationReader.h"

#include <algorithm>
#include <cmath>

#include "folian/adp/core/Document.h"
#include "folian/adp/structure/Dictionary_InteractiveForm_Field.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/interactive/Dictionary_Action.h"
#include "folian/adp/interactive/Dictionary_Annotation.h"
#include "folian/adp/graphics/Stream_XObject_Form.h"
#include "folian/dal/document/Core.h"

namespace Zorvane::Vexel::PDF {

namespace COS = Folian::COS;

namespace {

// A reference's target, a direct value itself; a target that does not
// read counts as absent.
COS::ObjectPtr Resolve(Folian::ADP::Document& document, const COS::ObjectPtr& value)
{
    if (!value || !value->IsReference())
        return value;
    COS::ObjectPtr target;
    if (document.GetCOSObject(*value, target).HasErrors())
        return nullptr;
    return target;
}

COS::ObjectPtr Entry(Folian::ADP::Document& document, const COS::ObjectPtr& dictionary, const char* key)
{
    if (!dictionary || !dictionary->IsDictionary())
        return nullptr;
    return Resolve(document, dictionary->Entries.Get(key));
}

// The numbers of an array, or nothing when an element is no finite number.
std::vector<double> Numbers(Folian::ADP::Document& document, const COS::ObjectPtr& array)
{
    std::vector<double> numbers;
    if (!array || !array->IsArray())
        return numbers;
    for (const COS::ObjectPtr& element : array->Elements) {
        const COS::ObjectPtr value = Resolve(document, element);
        if (!value || !value->IsNumber())
            return {};
        const double v = value->ToDouble();
        if (!std::isfinite(v))
            return {};
        numbers.push_back(v);
    }
    return numbers;
}

std::string UriOf(Folian::ADP::Document& document, const COS::ObjectPtr& action)
{
    const COS::ObjectPtr type = Entry(document, action, "S");
    if (!type || !type->IsName() || type->Text != "URI")
        return {};
    const COS::ObjectPtr uri = Entry(document, action, "URI");
    return uri && uri->IsString() ? uri->Text : std::string();
}

// A text string's bytes: UTF-16BE after its byte-order mark, else one
// unit a byte.
Quelm::WString TextOf(const COS::ObjectPtr& value)
{
    Quelm::WString text;
    if (!value || !value->IsString())
        return text;
    const std::string& b = value->Text;
    if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFE && static_cast<unsigned char>(b[1]) == 0xFF) {
        for (std::size_t i = 2; i + 1 < b.size(); i += 2)
            text += static_cast<Quelm::WChar>(static_cast<unsigned char>(b[i]) << 8 | static_cast<unsigned char>(b[i + 1]));
        return text;
    }
    for (const char c : b)
        text += static_cast<Quelm::WChar>(static_cast<unsigned char>(c));
    return text;
}

} // namespace

WidgetEntries ReadWidgetEntries(Folian::DAL::Core& core,
                                const Folian::ADP::SwapablePtr<Folian::ADP::Dictionary_InteractiveForm_Field>& widget,
                                const std::string& state)
{
    WidgetEntries entries;
    Folian::ADP::Document& document = core.GetDocument();
    COS::ObjectPtr ap, mk;
    {
        auto held = widget;
        const Folian::ADP::Memory::AutoLockPtr lock(held);
        if (auto appearances = held->AP) {
            const Folian::ADP::Memory::AutoLockPtr apLock(appearances);
            ap = appearances->SaveSerialize();
        }
        if (auto characteristics = held->MK) {
            const Folian::ADP::Memory::AutoLockPtr mkLock(characteristics);
            mk = characteristics->SaveSerialize();
        }
    }
    if (ap && ap->IsDictionary()) {
        // The unresolved entry: a stream is shared with the document by
        // its reference.
        COS::ObjectPtr normal = ap->Entries.Get("N");
        COS::ObjectPtr resolved = Resolve(document, normal);
        if (resolved && resolved->IsDictionary()) {
            normal = state.empty() ? nullptr : resolved->Entries.Get(state);
            resolved = Resolve(document, normal);
        }
        if (resolved && resolved->IsStream()) {
            entries.appearance = Folian::ADP::SwapablePtr<Folian::ADP::Stream_XObject_Form>(&document, normal, false);
            const std::vector<double> m = Numbers(document, Resolve(document, resolved->Entries.Get("Matrix")));
            if (m.size() == 6)
                std::copy(m.begin(), m.end(), entries.matrix.begin());
            const std::vector<double> b = Numbers(document, Resolve(document, resolved->Entries.Get("BBox")));
            if (b.size() == 4) {
                entries.bbox = {std::min(b[0], b[2]), std::min(b[1], b[3]), std::max(b[0], b[2]), std::max(b[1], b[3])};
                entries.hasBBox = true;
            }
        }
    }
    if (mk && mk->IsDictionary()) {
        const COS::ObjectPtr r = Entry(document, mk, "R");
        if (r && r->IsNumber() && std::isfinite(r->ToDouble())) {
            entries.rotation = r->ToDouble();
            entries.hasRotation = true;
        }
        entries.caption = TextOf(Entry(document, mk, "CA"));
        entries.rolloverCaption = TextOf(Entry(document, mk, "RC"));
    }
    return entries;
}

std::vector<LinkAnnotation> ReadLinkAnnotations(Folian::DAL::Core& core, const PageHandle& page)
{
    std::vector<LinkAnnotation> links;
    Folian::ADP::Document& document = core.GetDocument();
    PageHandle held = page;
    const Folian::ADP::Memory::AutoLockPtr lock(held);
    auto annots = held->Annots;
    if (!annots)
        return links;
    const Folian::ADP::Memory::AutoLockPtr annotsLock(annots);
    for (const auto& item : annots->items) {
        if (!item.second)
            continue;
        COS::ObjectPtr dictionary;
        {
            auto annotation = item.second;
            const Folian::ADP::Memory::AutoLockPtr annotationLock(annotation);
            dictionary = annotation->SaveSerialize();
        }
        const COS::ObjectPtr subtype = Entry(document, dictionary, "Subtype");
        if (!subtype || !subtype->IsName() || subtype->Text != "Link")
            continue;
        LinkAnnotation link;
        const std::vector<double> rect = Numbers(document, Entry(document, dictionary, "Rect"));
        if (rect.size() == 4) {
            link.rect = {std::min(rect[0], rect[2]), std::min(rect[1], rect[3]), std::max(rect[0], rect[2]),
                         std::max(rect[1], rect[3])};
            link.hasRect = true;
        }
        const std::vector<double> quads = Numbers(document, Entry(document, dictionary, "QuadPoints"));
        for (std::size_t i = 0; i + 8 <= quads.size(); i += 8) {
            std::array<double, 8> q{};
            std::copy(quads.begin() + static_cast<std::ptrdiff_t>(i), quads.begin() + static_cast<std::ptrdiff_t>(i + 8),
                      q.begin());
            link.quads.push_back(q);
        }
        const COS::ObjectPtr pa = Entry(document, dictionary, "PA");
        link.uri = UriOf(document, pa ? pa : Entry(document, dictionary, "A"));
        links.push_back(std::move(link));
    }
    return links;
}

} // namespace Zorvane::Vexel::PDF
