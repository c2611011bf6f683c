#include "quelm/FontFaces.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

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

namespace {

// The environment variables that choose fontconfig's configuration: another
// value of one of them is another configuration, which a kept one cannot see.
std::string ConfigurationChoice()
{
    std::string choice;
    for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"}) {
        const char* value = std::getenv(name);
        choice += value ? '=' : '-';
        if (value)
            choice += value;
        choice += '\0';
    }
    return choice;
}

// The configuration kept with what was listed from it. Loading fontconfig's
// configuration and fonts is most of a short program's start, and several
// parts of one process ask for them.
struct Kept {
    std::mutex mutex;
    std::unique_ptr<FcConfig, ConfigDeleter> config;
    std::string choice;
    // The configured font folders, taken before the fonts are built (which
    // adds every folder below them).
    std::vector<std::string> folders;
    bool foldersListed = false;
    // The fonts are built when faces are first asked for.
    bool facesListed = false;
    std::vector<FontFace> faces;

    void Drop()
    {
        config.reset();
        folders.clear();
        foldersListed = false;
        facesListed = false;
        faces.clear();
    }
};

// Never destroyed: a caller on another thread may still list while the
// process exits.
Kept& TheKept()
{
    static Kept* kept = new Kept;
    return *kept;
}

// What fontconfig holds for the kept configuration is released at exit:
// its patterns reach their parts by offsets, which a leak checker cannot
// follow, so a configuration still held then reads as leaked. A listing
// after this loads afresh.
struct ReleaseAtExit {
    ~ReleaseAtExit()
    {
        Kept& kept = TheKept();
        const std::lock_guard<std::mutex> lock(kept.mutex);
        kept.Drop();
    }
} releaseAtExit;

// Keeps a fresh configuration when the kept one no longer stands; with the
// mutex held. False when fontconfig gives none.
bool Refresh(Kept& kept)
{
    std::string choice = ConfigurationChoice();
    if (kept.config && kept.choice == choice && FcConfigUptoDate(kept.config.get()))
        return true;
    kept.Drop();
    std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfig());
    if (!config)
        return false;
    if (std::unique_ptr<FcStrList, StrListDeleter> dirs{FcConfigGetFontDirs(config.get())}) {
        while (FcChar8* dir = FcStrListNext(dirs.get()))
            kept.folders.emplace_back(reinterpret_cast<const char*>(dir));
        kept.foldersListed = true;
    }
    kept.config = std::move(config);
    kept.choice = std::move(choice);
    return true;
}

std::vector<FontFace> FacesOf(FcConfig* config)
{
    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
        FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_STYLELANG, FC_FULLNAME, FC_FULLNAMELANG, FC_FILE,
                         FC_FONTFORMAT, FC_INDEX, FC_WEIGHT, FC_SLANT, static_cast<char*>(nullptr)));
    if (!config || !pattern || !objects)
        Raise(externalResourceNotFound, "Zorvane::Quelm::ListFontFaces", 57, u"fontconfig");
    std::unique_ptr<FcFontSet, FontSetDeleter> set(FcFontList(config, pattern.get(), objects.get()));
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

// Those of the configured folders that exist, sorted, without trailing
// separators.
std::vector<std::string> ExistingFolders(std::vector<std::string> configured)
{
    std::vector<std::string> folders;
    for (std::string& folder : configured) {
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

} // namespace

std::vector<FontFace> ListFontFacesAfresh()
{
    // A configuration of our own: the host's current configuration stays as
    // it is.
    std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
    return FacesOf(config.get());
}

std::vector<FontFace> ListFontFaces()
{
    Kept& kept = TheKept();
    std::lock_guard<std::mutex> lock(kept.mutex);
    if (!Refresh(kept))
        Raise(externalResourceNotFound, "Zorvane::Quelm::ListFontFaces", 57, u"fontconfig");
    if (!kept.facesListed) {
        // As FcInitLoadConfigAndFonts: the configuration loaded, then its fonts.
        try {
            if (!FcConfigBuildFonts(kept.config.get()))
                Raise(externalResourceNotFound, "Zorvane::Quelm::ListFontFaces", 57, u"fontconfig");
            kept.faces = FacesOf(kept.config.get());
        } catch (...) {
            kept.Drop();
            throw;
        }
        kept.facesListed = true;
    }
    return kept.faces;
}

std::vector<std::string> ListFontFoldersAfresh()
{
    std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfig());
    if (!config)
        Raise(externalResourceNotFound, "Zorvane::Quelm::ListFontFolders", 95, u"fontconfig");
    std::unique_ptr<FcStrList, StrListDeleter> dirs(FcConfigGetFontDirs(config.get()));
    if (!dirs)
        Raise(externalResourceNotFound, "Zorvane::Quelm::ListFontFolders", 98, u"fontconfig");
    std::vector<std::string> configured;
    while (FcChar8* dir = FcStrListNext(dirs.get()))
        configured.emplace_back(reinterpret_cast<const char*>(dir));
    return ExistingFolders(std::move(configured));
}

std::vector<std::string> ListFontFolders()
{
    Kept& kept = TheKept();
    std::vector<std::string> configured;
    {
        std::lock_guard<std::mutex> lock(kept.mutex);
        if (!Refresh(kept))
            Raise(externalResourceNotFound, "Zorvane::Quelm::ListFontFolders", 95, u"fontconfig");
        if (!kept.foldersListed)
            Raise(externalResourceNotFound, "Zorvane::Quelm::ListFontFolders", 98, u"fontconfig");
        configured = kept.folders;
    }
    return ExistingFolders(std::move(configured));
}

} // namespace Zorvane::Quelm
