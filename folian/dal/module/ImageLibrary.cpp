/*
 * Holds the pointer to the image library in use, at first a static FreeImage adapter.
 */
#include "folian/dal/module/ImageLibrary.h"

#include <FreeImage.h>

namespace Zorvane::Folian::DAL {
namespace {

class FreeImageLibrary final : public ImageLibrary {
public:
    void Initialise(bool builtInOnly) override { FreeImage_Initialise(builtInOnly ? TRUE : FALSE); }
    void DeInitialise() override { FreeImage_DeInitialise(); }
};

FreeImageLibrary gFreeImage;
ImageLibrary* gLibrary = &gFreeImage;

} // namespace

ImageLibrary& GetImageLibrary()
{
    return *gLibrary;
}

ImageLibrary* SetImageLibrary(ImageLibrary* library)
{
    ImageLibrary* previous = gLibrary;
    gLibrary = library ? library : &gFreeImage;
    // FreeImage is reported as null, so handing the result back to SetImageLibrary restores the
    // earlier state in either case.
    return previous == &gFreeImage ? nullptr : previous;
}

} // namespace Zorvane::Folian::DAL
