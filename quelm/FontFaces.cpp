#include "quelm/FontFaces.h"

#include <algorithm>
#include <memory>

#include <sys/stat.h>

#include <fontconfig/fontconfig.h>

#include "quelm/Errors.h"
#include "quelm/Text.h"

namespace Zorvane::Quelm {

namespace {

struct ConfigDeleter {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct StrListDeleter {
    void operator()(FcStrList* l) const { FcStrListDone(l); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

std::string GetString(FcPattern* pattern, const char* object, int index)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch || !value)
        return std::string();
    return reinterpret_cast<const char*>(value);
}

// The name in English when fontconfig lists one (a font may name itself in
// several languages), else the first.
std::string EnglishName(FcPattern* pattern, const char* object, const char* langObject)
{
    for (int i = 0;; ++i) {
        FcChar8* lang = nullptr;
        if (FcPatternGetString(pattern, langObject, i, &lang) != FcResultMatch)
            break;
        if (lang && std::string(reinterpret_cast<const char*>(lang)) == "en")
            return GetString(pattern, object, i);
    }
    return GetString(pattern, object, 0);
}

} // namespace

bool IsFontFile(const WString& path)
{
    return EndsWithNoCaseAscii(path, u".ttf") || EndsWithNoCaseAscii(path, u".otf") ||
           EndsWithNoCaseAscii(path, u".pfb") || EndsWithNoCaseAscii(path, u".t1");
}

std::vector<FontFace> ListFontFaces()
{
    // A configuration of our own, released afterwards: the host's current
    // configuration stays as it is, and nothing stays loaded for the rest of
    // the process.
    std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
        FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_STYLELANG, FC_FULLNAME, FC_FULLNAMELANG, FC_FILE,
                         FC_FONTFORMAT, FC_INDEX, FC_WEIGHT, FC_SLANT, static_cast<char*>(nullptr)));
    if (!config || !pattern || !objects)
        Raise(externalResourceNotFound, "Zorvane::Quelm::ListFontFaces", 57, u"fontconfig");
    std::unique_ptr<FcFontSet, FontSetDeleter> set(FcFontList(config.get(), pattern.get(), objects.get()));
    if (!set)
        Raise(externalResourceNotFound, "Zorvane::Quelm::ListFontFaces", 60, u"fontconfig");

    std::vector<FontFace> faces;
    faces.reserve(static_cast<std::size_t>(set->nfont));
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        FontFace face;
        face.file = GetString(font, FC_FILE, 0);
        if (face.file.empty())
            continue;
        face.family = EnglishName(font, FC_FAMILY, FC_FAMILYLANG);
        face.style = EnglishName(font, FC_STYLE, FC_STYLELANG);
        face.fullName = EnglishName(font, FC_FULLNAME, FC_FULLNAMELANG);
        face.format = GetString(font, FC_FONTFORMAT, 0);
        int index = 0;
        if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch)
            face.index = index;
        // A variable font lists a weight range: its default instance stays
        // regular.
        int weight = 0;
        if (FcPatternGetInteger(font, FC_WEIGHT, 0, &weight) == FcResultMatch) {
            const int openType = FcWeightToOpenType(weight);
            if (openType > 0)
                face.weight = openType;
        }
        int slant = FC_SLANT_ROMAN;
        if (FcPatternGetInteger(font, FC_SLANT, 0, &slant) == FcResultMatch)
            face.italic = slant != FC_SLANT_ROMAN;
        faces.push_back(std::move(face));
    }
    return faces;
}

std::vector<std::string> ListFontFolders()
{
    std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfig());
    if (!config)
        Raise(externalResourceNotFound, "Zorvane::Quelm::ListFontFolders", 95, u"fontconfig");
    std::unique_ptr<FcStrList, StrListDeleter> dirs(FcConfigGetFontDirs(config.get()));
    if (!dirs)
        Raise(externalResourceNotFound, "Zorvane::Quelm::ListFontFolders", 98, u"fontconfig");
    std::vector<std::string> folders;
    while (FcChar8* dir = FcStrListNext(dirs.get())) {
        std::string folder = reinterpret_cast<const char*>(dir);
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        struct stat info {};
        if (!folder.empty() && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            folders.push_back(std::move(folder));
    }
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    return folders;
}

} // namespace Zorvane::Quelm
