/*
 * Fills the font registry with made-up styles for the length of a scope. The constructor stores
 * the styles in one list shared by the whole program, installs a lister that returns it and starts
 * the registry; the destructor undoes this in reverse. Because the list is shared, a second live
 * instance replaces the styles of the first. The static readers take the registry's lock and
 * return copies.
 */
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "quelm/FontsKey.h"
#include "vexel/core/fonts/FontRegistry.h"

namespace Zorvane::Vexel::Testing {

// The styles the registry lists while an InjectedRegistry lives.
inline std::vector<Quelm::InstalledStyle>& InjectedStyles()
{
    static std::vector<Quelm::InstalledStyle> styles;
    return styles;
}

inline Quelm::InstalledStyle Style(const Quelm::WString& full, const Quelm::WString& face,
                                   const char* format = "TrueType", int weight = 400, bool italic = false,
                                   const char* file = "/fonts/x.ttf", int index = 0)
{
    Quelm::InstalledStyle s;
    s.fullName = full;
    s.faceName = face;
    s.format = format;
    s.weight = weight;
    s.italic = italic;
    s.file = file;
    s.index = index;
    return s;
}

// The registry built from the given styles for one scope.
class InjectedRegistry {
public:
    explicit InjectedRegistry(std::vector<Quelm::InstalledStyle> styles)
    {
        // The list is filled before the lister that reads it is installed, and both are ready
        // before FontEnum_Init runs. The destructor leaves the list filled; the next instance
        // overwrites it.
        InjectedStyles() = std::move(styles);
        previous_ = SetInstalledStylesLister([] { return InjectedStyles(); });
        FontEnum_Init();
    }
    ~InjectedRegistry()
    {
        FontEnum_UnInit();
        SetInstalledStylesLister(previous_);
    }
    InjectedRegistry(const InjectedRegistry&) = delete;
    InjectedRegistry& operator=(const InjectedRegistry&) = delete;

    // The name of the slot's record, "-" when empty.
    static Quelm::WString Slot(int slot)
    {
        std::lock_guard<std::mutex> guard(GetFontEnumLock());
        // The record is only borrowed from the slots, so its name is copied out before the guard
        // is released.
        const FontRecordPtr& record = GetStandardSlots().at(slot);
        return record ? record->name : u"-";
    }
    static std::vector<Quelm::WString> Names()
    {
        std::lock_guard<std::mutex> guard(GetFontEnumLock());
        std::vector<Quelm::WString> names;
        for (const FontRecordPtr& record : GetRegisteredFonts())
            names.push_back(record->name);
        return names;
    }

private:
    InstalledStylesLister previous_ = nullptr;
};

} // namespace Zorvane::Vexel::Testing
