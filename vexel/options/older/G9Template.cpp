/*
 * Reads the root of a "9.0" file into at most one option set and one spreadsheet. Each child is
 * built in a local object and moved into its member only after it has passed the tests, so an
 * element that fails is never stored.
 */
#include "vexel/options/older/G9Template.h"

#include "vexel/core/ErrorCodes.h"
#include "vexel/core/props/Property.h"
#include "vexel/options/older/G9Options.h"
#include "vexel/templates/older/G9Records.h"

namespace Zorvane::Vexel::G9 {

void Template::Load(const Property& root)
{
    static const char* const kLoad = "Zorvane::Vexel::G9::Template::Load";
    // Without this, a second Load on the same object would take the old set for a repeat.
    Options.reset();
    Spreadsheet.reset();
    const auto version = FindVersionAttribute(root.Attributes.begin(), root.Attributes.end());
    if (version == root.Attributes.end())
        Raise(wrongFormat, kLoad, 60);
    // The text is compared as it stands: "9.00" is refused.
    if (version->second != u"9.0")
        Raise(wrongFormat, kLoad, 62, version->second);
    // Each one is read in full before its name and a repeat are tested.
    for (Property::NamedConstIterator it(root, u"Options"); it.IsValid(); ++it) {
        auto options = std::make_shared<G9::Options>();
        options->SetDefaults();
        options->Load(*it);
        if (!options->GetName().empty())
            Raise(operationNotAvailable, kLoad, 70);
        if (Options)
            Raise(wrongFormat, kLoad, 72);
        Options = std::move(options);
    }
    for (Property::NamedConstIterator it(root, u"Spreadsheet"); it.IsValid(); ++it) {
        auto sheet = std::make_shared<G9::Spreadsheet>();
        sheet->Reset();
        sheet->Load(*it);
        if (!sheet->Name.empty())
            Raise(operationNotAvailable, kLoad, 80);
        if (Spreadsheet)
            Raise(wrongFormat, kLoad, 82);
        Spreadsheet = std::move(sheet);
    }
    // Tested last, so a bad value in "Options" is reported first even when "DocMatcher" precedes
    // it.
    if (root.HasSub(u"DocMatcher"))
        Raise(operationNotAvailable, kLoad, 86);
}

} // namespace Zorvane::Vexel::G9
