/*
 * Turns an options file, or a property tree already read, into option sets, spreadsheets and
 * document matchers. The path overload of Load picks a layout from the root element and its
 * version, then hands the tree to the other overload, which runs the one loader for that layout.
 * The loaders append to the member lists and rely on their caller both to empty those lists first
 * and to clear them again on failure. The current layout may hold several entries of a sort, so
 * its loader also checks names and matcher states across each list before any training.
 */
#include "vexel/options/Template.h"

#include "quelm/Format.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/props/FileToPropSAX.h"
#include "vexel/core/props/PropConversions.h"
#include "vexel/core/props/Property.h"
#include "vexel/ml/Matchers.h"
#include "vexel/options/Options.h"
#include "vexel/options/older/Fixups.h"
#include "vexel/options/older/G9Options.h"
#include "vexel/options/older/G9Template.h"
#include "vexel/templates/older/G9Records.h"
#include "vexel/templates/RecordReading.h"
#include "vexel/templates/Spreadsheet.h"

namespace Zorvane::Vexel {

Template::Template() = default;
Template::~Template() = default;

void CheckArrays(const std::vector<std::shared_ptr<Options>>& list) { Records::CheckNames(list, true); }
void CheckArrays(const std::vector<std::shared_ptr<Spreadsheet>>& list) { Records::CheckNames(list, true); }
void CheckArrays(const std::vector<std::shared_ptr<ML::DocMatcher>>& list) { Records::CheckNames(list, true); }

// Drops only this template's shares: an entry whose shared_ptr a caller copied from one of the
// getters lives on.
void Template::Clear()
{
    Kind_ = v10_0;
    MatchMissingToDefault_ = false;
    OptionSets_.clear();
    Spreadsheets_.clear();
    DocMatchers_.clear();
}

Template::Kind Template::Load(const Quelm::WString& path)
{
    // A file that cannot be read leaves the template cleared too.
    Clear();
    Property root;
    FileToPropSAX(path, root);
    // This start value is never used to load: each branch below either sets the kind or raises.
    Kind kind = v10_0;
    if (root.Name == u"Template") {
        kind = v7_0_CL;
    } else if (root.Name == u"Vantoria") {
        kind = v7_0_Server;
    } else if (root.Name == u"Vexel") {
        const auto version = FindVersionAttribute(root.Attributes.begin(), root.Attributes.end());
        if (version == root.Attributes.end())
            Raise(wrongFormat, "Zorvane::Vexel::Template::Load", 170);
        if (version->second == u"8.0")
            kind = v8_0;
        else if (version->second == u"9.0")
            kind = v9_0;
        else if (version->second == u"10.0")
            kind = v10_0;
        else
            Raise(wrongFormat, "Zorvane::Vexel::Template::Load", 178, version->second);
    } else {
        Raise(wrongFormat, "Zorvane::Vexel::Template::Load", 181, root.Name);
    }
    return Load(root, kind);
}

Template::Kind Template::Load(const Property& root, std::uint32_t kind)
{
    // The loaders only append, so without this a second load would add to the entries of the
    // first.
    Clear();
    // A failure at any step leaves the template cleared; the error goes on
    // unchanged.
    struct ClearUnlessDone {
        Template& t;
        bool done = false;
        // Runs during unwinding as well, so no catch is needed and the exception travels on
        // untouched.
        ~ClearUnlessDone()
        {
            if (!done)
                t.Clear();
        }
    } guard{*this};
    {
        switch (kind) {
        case v7_0_CL:
            Load_7_0_CL(root);
            break;
        case v7_0_Server:
            Load_7_0_Server(root);
            break;
        case v8_0:
            Load_8_0(root);
            break;
        case v9_0:
            Load_9_0(root);
            break;
        case v10_0:
            LoadCurrent(root);
            break;
        // The kind is a plain number from the caller, so a value outside the enum, such as 5, ends
        // here.
        default:
            Raise(wrongFormat, "Zorvane::Vexel::Template::Load", 205, ToWString(kind));
        }
        // Set only once the loader has returned; until then the kind is the v10_0 that Clear put
        // there.
        Kind_ = static_cast<Kind>(kind);
    }
    guard.done = true;
    return Kind_;
}

void Template::Load_7_0_CL(const Property& root)
{
    if (root.Name != u"Template")
        Raise(wrongFormat, "Zorvane::Vexel::Template::Load", 212, root.Name);
    if (root.HasSub(u"Options")) {
        auto options = std::make_shared<Options>();
        // Stored before it is filled; if the load below throws, the guard in Load removes the
        // half-filled entry.
        OptionSets_.push_back(options);
        options->Load_7_0_CL(root.GetSub(u"Options"));
    }
    if (root.HasSub(u"ExcelParams")) {
        auto sheet = std::make_shared<Spreadsheet>();
        Spreadsheets_.push_back(sheet);
        sheet->Load_7_0_CL(root.GetSub(u"ExcelParams"));
        FixSplitMode(*sheet);
    }
}

void Template::Load_7_0_Server(const Property& root)
{
    if (root.Name != u"Vantoria")
        Raise(wrongFormat, "Zorvane::Vexel::Template::Load", 214, root.Name);
    // One element feeds both records: the options and the spreadsheet each read the same
    // "Parameters".
    if (root.HasSub(u"Parameters")) {
        auto options = std::make_shared<Options>();
        OptionSets_.push_back(options);
        options->Load_7_0_Server(root.GetSub(u"Parameters"));
        auto sheet = std::make_shared<Spreadsheet>();
        Spreadsheets_.push_back(sheet);
        sheet->Load_7_0_Server(root.GetSub(u"Parameters"));
    }
}

void Template::Load_8_0(const Property& root)
{
    // Checked here too, since the tree overload takes the kind from its caller: kind 2 with a root
    // marked "9.0" raises instead of being read as 8.0.
    const auto version = FindVersionAttribute(root.Attributes.begin(), root.Attributes.end());
    if (version == root.Attributes.end())
        Raise(wrongFormat, "Zorvane::Vexel::Template::Load", 216);
    if (version->second != u"8.0")
        Raise(wrongFormat, "Zorvane::Vexel::Template::Load", 218, version->second);
    if (root.HasSub(u"Options")) {
        auto options = std::make_shared<Options>();
        OptionSets_.push_back(options);
        options->Load_8_0(root.GetSub(u"Options"));
    }
    if (root.HasSub(u"Spreadsheet")) {
        auto sheet = std::make_shared<Spreadsheet>();
        Spreadsheets_.push_back(sheet);
        sheet->Load_8_0(root.GetSub(u"Spreadsheet"));
        FixHeaderFooter(*sheet);
        FixSplitMode(*sheet);
    }
}

void Template::Load_9_0(const Property& root)
{
    // The 9.0 records go with this function's end, whatever happens.
    const auto older = std::make_shared<G9::Template>();
    older->Load(root);
    // Either record may be absent, and then its list stays empty. What is stored is a new current
    // record built from the 9.0 one.
    if (older->Options)
        OptionSets_.push_back(std::make_shared<Options>(*older->Options));
    if (older->Spreadsheet)
        Spreadsheets_.push_back(std::make_shared<Spreadsheet>(*older->Spreadsheet));
}

void Template::LoadCurrent(const Property& root)
{
    static const char* const kLoad = "Zorvane::Vexel::Template::Load";
    const auto version = FindVersionAttribute(root.Attributes.begin(), root.Attributes.end());
    if (version == root.Attributes.end())
        Raise(wrongFormat, kLoad, 230);
    if (version->second != u"10.0")
        Raise(wrongFormat, kLoad, 232, version->second);
    // Without this element the flag keeps the false set by Clear.
    if (root.HasSub(u"MatchMissingToDefault"))
        StrToProp(root.GetSub(u"MatchMissingToDefault").Value, MatchMissingToDefault_);
    // Takes every "Options" child in turn, where the older loaders add one set at most. Each set
    // is stored only after it has loaded.
    for (Property::NamedConstIterator it(root, u"Options"); it.IsValid(); ++it) {
        auto options = std::make_shared<Options>();
        options->Load(*it);
        OptionSets_.push_back(std::move(options));
    }
    for (Property::NamedConstIterator it(root, u"Spreadsheet"); it.IsValid(); ++it) {
        auto sheet = std::make_shared<Spreadsheet>();
        sheet->Load(*it);
        Spreadsheets_.push_back(std::move(sheet));
    }
    for (Property::NamedConstIterator it(root, u"Matcher"); it.IsValid(); ++it) {
        if (!it->HasSub(u"Type"))
            Raise(wrongFormat, kLoad, 250);
        const Quelm::WString& type = it->GetSub(u"Type").Value;
        if (type != u"Doc")
            Raise(wrongFormat, kLoad, 253, type);
        auto matcher = std::make_shared<ML::DocMatcher>();
        matcher->Load(*it, nullptr);
        DocMatchers_.push_back(std::move(matcher));
    }
    if (root.HasSub(u"Scripts"))
        Raise(notImplemented, kLoad, 260);
    // Comparing neighbours is enough to prove all states equal: 1, 1, 2 fails at i = 2. Starting
    // at 1 lets an empty list or a single matcher pass.
    for (std::size_t i = 1; i < DocMatchers_.size(); ++i) {
        if (DocMatchers_[i]->GetState() != DocMatchers_[i - 1]->GetState())
            Raise(wrongFormat, kLoad, 264);
    }
    // Needed only in this layout, as the others add at most one entry to a list and so cannot
    // repeat a name.
    CheckArrays(OptionSets_);
    CheckArrays(Spreadsheets_);
    CheckArrays(DocMatchers_);
    // The first matcher speaks for all because the loop above has proved their states equal. The
    // empty test must come first, as front() on an empty vector is undefined.
    if (!DocMatchers_.empty() && DocMatchers_.front()->GetState() == 0)
        ML::DocMatcher::Train(DocMatchers_, nullptr);
}

bool Template::HasOptions(const Quelm::WString& name) const
{
    for (const auto& set : OptionSets_) {
        if (set->GetName() == name)
            return true;
    }
    return false;
}

// The reference is into a set this template shares, so a later Clear or Load can end its life
// unless the caller also holds the shared_ptr. HasOptions uses the same exact comparison, so
// asking it first avoids the raise.
const Options& Template::GetOptions(const Quelm::WString& name) const
{
    for (const auto& set : OptionSets_) {
        if (set->GetName() == name)
            return *set;
    }
    Raise(itemNotFound, "Zorvane::Vexel::Template::GetOptions", 290, name);
}

} // namespace Zorvane::Vexel
