#pragma once

#include <string>
#include <string_view>

namespace Zorvane::Folian::DAL {

// One row of the standard-14 font table; the row after the last has a null
// baseFont.
struct StandardFontRow {
    int id;
    const char* baseFont;
    const char* shortName;
    const char* encoding;
};

extern const StandardFontRow kStandardFonts[15];

struct StandardFont {
    int id = 0;
    std::string baseFont;
    std::string shortName;
    std::string encoding;
};

// By short name ("Helv", "ZaDb"), byte for byte. Not found gives
// {0, "", "", ""}: an empty baseFont tells it from Times-Roman.
StandardFont FindStandardFont(std::string_view shortName);

} // namespace Zorvane::Folian::DAL
