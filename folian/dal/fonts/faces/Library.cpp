/*
 * Ties a FreeType library handle to an object's lifetime: construction initialises it or raises
 * with FreeType's error number, destruction releases it with any faces still open.
 */
#include "folian/dal/fonts/faces/Library.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "folian/ErrorCodes.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::FreeType {

Library::Library()
{
    FT_Library library = nullptr;
    if (const FT_Error error = FT_Init_FreeType(&library))
        Raise(ERR_UNKNOWN, "Zorvane::Folian::FreeType::Library::Library", 15, ToWString(static_cast<int>(error)));
    library_ = library;
}

Library::~Library()
{
    FT_Done_FreeType(library_);
}

} // namespace Zorvane::Folian::FreeType
