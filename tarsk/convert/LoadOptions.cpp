#include "tarsk/convert/LoadOptions.h"

#include "quelm/Files.h"
#include "tarsk/ErrorCodes.h"
#include "vexel/options/Options.h"
#include "vexel/options/Template.h"

namespace Zorvane::Tarsk {

Quelm::WString GetLibraryFolder() { return Quelm::GetParentDirPath(Quelm::GetModuleFilePath()); }

std::shared_ptr<Vexel::Options> LoadOptions(const Quelm::WString& templatePath)
{
    Quelm::WString file = templatePath;
    if (!file.empty()) {
        if (!Quelm::FileDirExists(file))
            Raise(ErrorCode::wrongParam, "Zorvane::Tarsk::LoadOptions", 58,
                  u"Template file not found: \"" + file + u"\"");
    } else {
        file = GetLibraryFolder() + u"Options.vxlt";
        if (!Quelm::FileDirExists(file))
            Raise(ErrorCode::inconsistency, "Zorvane::Tarsk::LoadOptions", 66,
                  u"Cannot find default options file: " + file);
    }
    // The template (with its records and trained matchers) lives only for
    // this call; only the unnamed option set reaches a conversion.
    Vexel::Template loaded;
    loaded.Load(file);
    if (loaded.HasOptions(u""))
        return std::make_shared<Vexel::Options>(loaded.GetOptions(u""));
    return std::make_shared<Vexel::Options>();
}

} // namespace Zorvane::Tarsk
