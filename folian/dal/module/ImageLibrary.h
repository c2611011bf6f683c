#pragma once

namespace Zorvane::Folian::DAL {

// The image library's process-wide start and stop, behind one interface so
// that tests can count the calls.
class ImageLibrary {
public:
    // builtInOnly: load only the library's own plug-ins.
    virtual void Initialise(bool builtInOnly) = 0;
    virtual void DeInitialise() = 0;

protected:
    ~ImageLibrary() = default;
};

// FreeImage unless a test installed another; never null.
ImageLibrary& GetImageLibrary();
// Installs `library` (null puts FreeImage back) and returns the previous
// one. Only while the access layer is stopped.
ImageLibrary* SetImageLibrary(ImageLibrary* library);

} // namespace Zorvane::Folian::DAL
