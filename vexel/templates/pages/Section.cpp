/*
 * Holds one table band of a page, reads it from a property tree and writes it back. Load first
 * checks that the table structure is given in one way, named or embedded, then resets, reads the
 * children and tests the finished band. Edge values double as markers: a Y1 of -1 means that no
 * upper edge was given, a Y2 of 0 that there is no lower one.
 */
#include "vexel/templates/pages/Section.h"

#include <algorithm>

#include "vexel/templates/RecordReading.h"
#include "vexel/templates/columns/TableStructure.h"

namespace Zorvane::Vexel {

Section::Section() : TS_(std::make_shared<TableStructure>()) {}

// Delegating to the default constructor gives TS_ its object first. The negated tests also refuse
// NaN.
Section::Section(double top, double bottom) : Section()
{
    if (!(top >= 0.0))
        Raise(wrongParam, "Zorvane::Vexel::Section::Section", 60, ToWString(top));
    if (!(top < bottom))
        Raise(wrongParam, "Zorvane::Vexel::Section::Section", 62, ToWString(bottom));
    Rect_.Y1 = std::min(top, bottom);
    Rect_.Y2 = std::max(top, bottom);
}

void Section::Reset()
{
    TSName_.clear();
    // A new object is made instead of clearing the old one, because callers of GetTableStructure
    // and copies of the section share the pointer and would see the change.
    TS_ = std::make_shared<TableStructure>();
    Rect_ = SectionRect();
    Y1IsACutOff_ = false;
    Y2IsACutOff_ = false;
}

void Section::Load(const Property& element)
{
    static const char* const kLoad = "Zorvane::Vexel::Section::Load";
    const bool hasTSName = element.HasSub(u"TSName");
    // Equal answers mean both or neither. An empty TSName element still counts as given.
    if (hasTSName == element.HasSub(u"TS"))
        Raise(wrongFormat, kLoad, 110, ToWString(hasTSName));
    Reset();
    Records::ReadChildren(element, kLoad, 150, [&](const Property& child) {
        const Quelm::WString& name = child.Name;
        if (name == u"TS") {
            TS_->Load(child);
        } else if (name == u"Rect") {
            // Coordinates that are not listed keep the defaults from Reset; a repeated one takes
            // the last value.
            for (const Property& c : child.Subs) {
                double* coordinate = c.Name == u"X1"   ? &Rect_.X1
                                     : c.Name == u"Y1" ? &Rect_.Y1
                                     : c.Name == u"X2" ? &Rect_.X2
                                     : c.Name == u"Y2" ? &Rect_.Y2
                                                       : nullptr;
                if (coordinate == nullptr)
                    Raise(wrongFormat, kLoad, 133, u"Rect");
                Records::CheckLeaf(c, kLoad, 135);
                *coordinate = Records::Converted<double>(c);
            }
        } else {
            Records::CheckLeaf(child, kLoad, 120);
            if (name == u"TSName")
                TSName_ = child.Value;
            else if (name == u"Y1IsACutOff")
                Y1IsACutOff_ = Records::Converted<bool>(child);
            else if (name == u"Y2IsACutOff")
                Y2IsACutOff_ = Records::Converted<bool>(child);
            else
                Raise(wrongFormat, kLoad, 145, name);
        }
    });
    // A NaN edge compares false with everything: each test is written so
    // that it refuses one.
    if (Rect_.X1 != -1.0)
        Raise(notImplemented, kLoad, 160, ToWString(Rect_.X1));
    if (Rect_.X2 != 0.0)
        Raise(notImplemented, kLoad, 162, ToWString(Rect_.X2));
    // A Y1 still at its default has no value worth reporting; -2 or NaN falls to the next test,
    // which reports it.
    if (Rect_.Y1 == -1.0)
        Raise(wrongFormat, kLoad, 164);
    if (!(Rect_.Y1 >= 0.0))
        Raise(wrongFormat, kLoad, 166, ToWString(Rect_.Y1));
    // A Y2 of 0 passes as open; otherwise it must be greater than Y1, so 20 to 20 is refused.
    if (Rect_.Y2 != 0.0 && !(Rect_.Y1 < Rect_.Y2))
        Raise(wrongFormat, kLoad, 168, ToWString(Rect_.Y2));
}

bool SectionTopOrder(const std::shared_ptr<Section>& a, const std::shared_ptr<Section>& b)
{
    // Sections with equal tops count as equivalent, so a stable sort keeps them in the order they
    // were read.
    return a->GetRect().Y1 < b->GetRect().Y1;
}

void PropToStr(const Section& section, ExProperty& node, bool all)
{
    Records::AddValue(node, u"TSName", all, section.GetTSName().empty(), section.GetTSName());
    if (section.GetTSName().empty()) {
        const bool tsDefault = *section.GetTableStructure() == TableStructure();
        if (all || !tsDefault)
            PropToStr(*section.GetTableStructure(), node.AddSub(u"TS", 1, tsDefault, PropAttributes{}), all);
    }
    const SectionRect& r = section.GetRect();
    const SectionRect d;
    // A loaded section has a Y1 of 0 or more, which differs from the default -1, so its Rect is
    // written even when all is false.
    if (all || !(r == d)) {
        ExProperty& rect = node.AddSub(u"Rect", 1, r == d, PropAttributes{});
        Records::AddValue(rect, u"X1", all, r.X1 == d.X1, ToPropStr(r.X1));
        Records::AddValue(rect, u"Y1", all, r.Y1 == d.Y1, ToPropStr(r.Y1));
        Records::AddValue(rect, u"X2", all, r.X2 == d.X2, ToPropStr(r.X2));
        Records::AddValue(rect, u"Y2", all, r.Y2 == d.Y2, ToPropStr(r.Y2));
    }
    Records::AddValue(node, u"Y1IsACutOff", all, !section.GetY1IsACutOff(), Records::BoolText(section.GetY1IsACutOff()));
    Records::AddValue(node, u"Y2IsACutOff", all, !section.GetY2IsACutOff(), Records::BoolText(section.GetY2IsACutOff()));
}

} // namespace Zorvane::Vexel
