#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quelm/Types.h"
#include "vexel/core/text/parser/Font.h"

namespace Zorvane::Vexel::Text::Parser {

// The installed fonts of the installed-fonts key, read once per process.
// Immutable once built: a lookup keeps its working values to itself, so
// lookups on several threads do not meet.
class Font::FontCollector {
public:
    struct InstalledFace {
        std::string postScriptName;
        // The value name without its kind, or the words joined by spaces.
        std::string name;
        std::vector<std::string> words;
        Quelm::WString path;

        // Fills the words from the display name, or from the PostScript
        // name when there is none (and then the display name from them).
        void ParseName();
    };
    // The working values of one face in one lookup.
    struct Score {
        int score = 0;
        int misses = 0;
        bool candidate = false;
    };

    // Built on first use and kept for the process; a failed build keeps
    // nothing, so the next call tries again. Takes the collector lock.
    static std::shared_ptr<const FontCollector> GetInstance();

    // Every listed .ttf, .pfb, .otf or .t1 file that FreeType opens with a
    // Unicode character map and units per em. Raises "Vexel::unknown" when
    // FreeType fails, when fontconfig names no fonts folder, or without
    // an installed-fonts key.
    FontCollector();
    // Over given faces (and their standard faces).
    explicit FontCollector(std::vector<InstalledFace> faces);
    ~FontCollector();
    FontCollector(const FontCollector&) = delete;
    FontCollector& operator=(const FontCollector&) = delete;

    const std::vector<InstalledFace>& GetFaces() const { return faces_; }
    // The face held by a standard key ("Arial Bold", ...), or null.
    const InstalledFace* FindStandardFace(const std::string& key) const;

    // Whether the path names a face that FreeType reads with a Unicode map
    // and units per em; fills the PostScript name and the words. A plain
    // Type 1 file is answered by ReadPlainType1Name, to the same answers.
    bool ReadFaceFile(InstalledFace& face, const Quelm::WString& path) const;

    static bool IsExactMatch(const InstalledFace& face, const std::string& family, const char* style);
    static Score ScoreFace(const std::string& request, const InstalledFace& face);
    static bool FindBestFace(const std::vector<InstalledFace>& faces, const std::string& request,
                             std::string& family, Quelm::WString& path);
    // Raises "Vexel::wrongParam" for a null face.
    static bool TryToSetUnicodeCharMap(FT_FaceRec_* face);

private:
    void FillStandardFaces();

    std::vector<InstalledFace> faces_;
    std::map<std::string, InstalledFace> standardFaces_;
    FT_LibraryRec_* library_ = nullptr;
};

} // namespace Zorvane::Vexel::Text::Parser
