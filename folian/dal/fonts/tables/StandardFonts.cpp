/*
 * Holds the standard-14 font rows and finds one by short name, copying it into a result that owns
 * its strings.
 */
#include "StandardFonts.h"

namespace Zorvane::Folian::DAL {

// Ids equal row positions. The end row repeats id 0, so only its null baseFont marks it.
constinit const StandardFontRow kStandardFonts[15] = {
    {0, "Times-Roman", "TiRo", "WinAnsiEncoding"},
    {1, "Times-Bold", "TiBo", "WinAnsiEncoding"},
    {2, "Times-Italic", "TiIt", "WinAnsiEncoding"},
    {3, "Times-BoldItalic", "TiBI", "WinAnsiEncoding"},
    {4, "Helvetica", "Helv", "WinAnsiEncoding"},
    {5, "Helvetica-Bold", "HeBo", "WinAnsiEncoding"},
    {6, "Helvetica-Oblique", "HeOb", "WinAnsiEncoding"},
    {7, "Helvetica-BoldOblique", "HeBO", "WinAnsiEncoding"},
    {8, "Courier", "Cour", "WinAnsiEncoding"},
    {9, "Courier-Bold", "CoBo", "WinAnsiEncoding"},
    {10, "Courier-Oblique", "CoOb", "WinAnsiEncoding"},
    {11, "Courier-BoldOblique", "CoBO", "WinAnsiEncoding"},
    {12, "Symbol", "Symb", ""},
    {13, "ZapfDingbats", "ZaDb", ""},
    {0, nullptr, nullptr, nullptr},
};

StandardFont FindStandardFont(std::string_view shortName)
{
    for (const StandardFontRow* row = kStandardFonts; row->baseFont; ++row) {
        // The view compares by length, so "Hel" does not match "Helv".
        if (shortName == row->shortName)
            return {row->id, row->baseFont, row->shortName, row->encoding};
    }
    return {};
}

} // namespace Zorvane::Folian::DAL
