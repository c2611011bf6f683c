/*
 * Lists the installed fonts and finds the face that best fits a requested name. The collector
 * walks the font values of the registry, resolves each to a file, opens the file once to see that
 * it is usable and keeps a face with its name split into words. Those words drive both kinds of
 * matching: IsExactMatch fills the table of standard faces, and ScoreFace ranks faces for
 * FindBestFace. GetInstance shares one collector across the process, while the second constructor
 * takes a ready list.
 */
#include "vexel/core/text/parser/FontCollector.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "quelm/Files.h"
#include "quelm/FontFaces.h"
#include "quelm/RegKey.h"
#include "quelm/Text.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/text/parser/PlainType1.h"

namespace Zorvane::Vexel::Text::Parser {

namespace {

constexpr const char* kCollector = "Zorvane::Vexel::Text::Parser::Font::FontCollector::FontCollector";

// Guards gCollector, both its first filling and the copying of the pointer.
std::mutex gCollectorLock;
std::shared_ptr<const Font::FontCollector> gCollector;

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool EqualNoCase(const std::string& a, const char* b)
{
    const std::string other(b);
    if (a.size() != other.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters alone and does not depend on the locale.
        const auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
        if (fold(a[i]) != fold(other[i]))
            return false;
    }
    return true;
}

std::vector<std::string> SplitAtSpaces(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        // With no further space find gives npos, which the minimum turns into the end of the text.
        // Runs of spaces are skipped above, so no empty word is stored.
        const std::size_t end = std::min(text.find(' ', i), text.size());
        words.push_back(text.substr(i, end - i));
        i = end;
    }
    return words;
}

bool Exists(const Quelm::WString& path)
{
    try {
        return Quelm::FileDirExists(path);
    } catch (const Quelm::Errors&) {
        return false; // a path the system cannot take names nothing
    }
}

// The kind the registry appends to a value name, when it ends the name.
void StripKind(Quelm::WString& name)
{
    for (std::u16string_view kind : {u" (TrueType)", u" (OpenType)", u" (Type 1)"}) {
        // The suffix has to end the name: "Demo (TrueType)" becomes "Demo", while "Demo (TrueType)
        // Two" stays as it is.
        const std::size_t at = name.find(kind);
        if (at != Quelm::WString::npos && at + kind.size() == name.size()) {
            name.erase(at);
            return;
        }
    }
}

// The standard faces with the style word their match may pass over.
struct StandardKey {
    const char* key;
    // Null where no style word may be passed over. "Arial Regular" counts as "Arial", but the bold
    // and italic rows have to match by their own words.
    const char* style;
};
constexpr StandardKey kStandardKeys[] = {
    {"Arial", "Regular"},
    {"Arial Bold", nullptr},
    {"Arial Italic", nullptr},
    {"Arial Bold Italic", nullptr},
    {"Times New Roman", "Regular"},
    {"Times New Roman Bold", nullptr},
    {"Times New Roman Italic", nullptr},
    {"Times New Roman Bold Italic", nullptr},
};

// A font file read through pread, a request at a time: FreeType's own
// stream maps the whole file, and on this kind of scan the mapping's page
// faults cost more than the parse of the tables asked for.
class FaceFile {
public:
    // O_NONBLOCK keeps the open from waiting when the path names a pipe; the check for a regular
    // file then refuses it. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    explicit FaceFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))
    {
        struct stat info {};
        // On any of these the object stays unusable, and Open and ReadType1 refuse. The destructor
        // still closes a descriptor that was opened.
        if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
            static_cast<std::uint64_t>(info.st_size) > ULONG_MAX)
            return;
        stream_.size = static_cast<unsigned long>(info.st_size);
        stream_.descriptor.value = fd_;
        // No close callback is set, so FreeType leaves the descriptor alone and closing it stays
        // with the destructor.
        stream_.read = Read;
        usable_ = true;
    }
    ~FaceFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time, and an open face keeps the address of
    // this object's stream.
    FaceFile(const FaceFile&) = delete;
    FaceFile& operator=(const FaceFile&) = delete;

    // The whole file when it starts as a Type 1 font does (PFB or PFA).
    bool ReadType1(std::string& bytes) const
    {
        // Type 1 fonts are small; a larger file goes to FreeType's reading.
        constexpr unsigned long kLargest = 16ul << 20;
        unsigned char head[2] = {0, 0};
        // Read takes a non-const stream because FreeType's callback type asks for one, but it
        // changes nothing in it, so the cast is harmless in a const method. The size is checked
        // first, so that two bytes can be there to read.
        if (!usable_ || stream_.size < 2 || stream_.size > kLargest || Read(const_cast<FT_Stream>(&stream_), 0, head, 2) != 2 ||
            !(head[0] == 0x80 || (head[0] == '%' && head[1] == '!')))
            return false;
        bytes.resize(stream_.size);
        // A short read gives false and leaves the string partly filled, so its content counts only
        // when the answer is true.
        return Read(const_cast<FT_Stream>(&stream_), 0, reinterpret_cast<unsigned char*>(bytes.data()),
                    stream_.size) == stream_.size;
    }

    // The face, or null; it must be done before this file closes.
    FT_Face Open(FT_Library library)
    {
        if (!usable_)
            return nullptr;
        FT_Open_Args args{};
        args.flags = FT_OPEN_STREAM;
        args.stream = &stream_;
        FT_Face face = nullptr;
        return FT_Open_Face(library, &args, 0, &face) == 0 ? face : nullptr;
    }

private:
    // A count of 0 is a seek, which succeeds with 0; reads answer the bytes
    // they got.
    static unsigned long Read(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count)
    {
        if (count == 0)
            return offset <= stream->size ? 0 : 1;
        unsigned long done = 0;
        // pread may return fewer bytes than asked, so the loop continues where the last read
        // ended. An interrupted call is repeated; the end of the file or another error stops it,
        // and the caller sees a count below the one it asked for.
        while (done < count) {
            const ssize_t got = ::pread(static_cast<int>(stream->descriptor.value), buffer + done, count - done,
                                        static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += static_cast<unsigned long>(got);
        }
        return done;
    }

    int fd_;
    bool usable_ = false;
    FT_StreamRec stream_{};
};

} // namespace

void Font::FontCollector::InstalledFace::ParseName()
{
    words.clear();
    // A known name is split at its spaces. Only without one are the words taken from the
    // PostScript name and the name rebuilt from them: "TimesNewRomanPS-BoldMT" gives Times, New,
    // Roman, PS, Bold and MT, joined by spaces.
    if (!name.empty()) {
        words = SplitAtSpaces(name);
        return;
    }
    enum class Kind { none, upper, lower, separator };
    Kind previous = Kind::none;
    std::string word;
    const auto close = [&] {
        if (!word.empty())
            words.push_back(word);
        word.clear();
    };
    for (const char c : postScriptName) {
        if (c >= 'A' && c <= 'Z') {
            // A capital continues a run of capitals but starts a new word after a small letter, so
            // "NewRoman" splits before the R.
            if (word.empty() || previous == Kind::upper) {
                word += c;
            } else {
                close();
                word = c;
            }
            previous = Kind::upper;
            // These pairs are closed as soon as they are complete. Otherwise the capital after
            // them would join the run; this way "MTExtra" gives MT and Extra.
            if (word.size() == 2) {
                for (const char* pair : {"MT", "MS", "PS", "MV", "UI", "GK", "CY"}) {
                    if (word == pair) {
                        close();
                        previous = Kind::separator;
                        break;
                    }
                }
            }
        } else if (c >= 'a' && c <= 'z') {
            // When a run of capitals meets a small letter, its last capital belongs to the next
            // word: "ABCDemi" is held as "ABCD" when the e arrives, and is split into ABC and
            // Demi.
            if (previous == Kind::upper && word.size() > 1) {
                const char last = word.back();
                word.pop_back();
                close();
                word = last;
            }
            word += c;
            previous = Kind::lower;
        } else if (c >= '0' && c <= '9') {
            // After these three names a digit starts a word of its own, so "Wingdings2" gives
            // "Wingdings" and "2". Elsewhere digits stay attached to the word before them.
            if (word == "Wingdings" || word == "Pinpoint" || word == "Outline")
                close();
            word += c;
        } else {
            close();
            previous = Kind::separator;
        }
    }
    close();
    for (const std::string& w : words)
        name += (name.empty() ? "" : " ") + w;
}

std::shared_ptr<const Font::FontCollector> Font::FontCollector::GetInstance()
{
    // The lock is held while the collector is built, so threads that arrive meanwhile wait and get
    // the same one. If building raises, the pointer stays null and the next call tries again.
    std::lock_guard<std::mutex> lock(gCollectorLock);
    if (!gCollector)
        gCollector = std::make_shared<const FontCollector>();
    return gCollector;
}

Font::FontCollector::FontCollector()
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        Raise(unknown, kCollector, 3010);
    library_ = library;

    std::vector<Quelm::WString> folders;
    try {
        for (const std::string& folder : Quelm::ListFontFolders())
            folders.push_back(Quelm::AppendPathSeparator(Quelm::FromSystemPath(folder)));
    } catch (const Quelm::Errors&) {
        // One failure drops the folders already found, and the test below then reports that there
        // are none.
        folders.clear();
    }
    if (folders.empty()) {
        // The destructor does not run for a constructor that raises, so the library has to be
        // released by hand here and again below.
        FT_Done_FreeType(library);
        Raise(unknown, kCollector, 3021);
    }

    std::shared_ptr<Quelm::RegKey> key;
    try {
        // The Windows NT key is preferred, and the older one is asked only when that is absent. An
        // error on the way counts as having no key.
        Quelm::RegKey machine(Quelm::HKEY_LOCAL_MACHINE);
        if (machine.Has(u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"))
            key = machine.Open(u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
        else if (machine.Has(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Fonts"))
            key = machine.Open(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Fonts");
    } catch (const Quelm::Errors&) {
        key.reset();
    }
    if (!key) {
        FT_Done_FreeType(library);
        Raise(unknown, kCollector, 3034);
    }

    // The stand-in lists a file again under each Windows name it stands in
    // for; it is opened once.
    std::map<Quelm::WString, std::optional<InstalledFace>> read;
    std::vector<Quelm::WString> names;
    key->EnumerateValues(names);
    for (const Quelm::WString& valueName : names) {
        Quelm::WString data;
        try {
            key->GetValue(valueName, data);
        } catch (const Quelm::Errors&) {
            continue; // not a text value
        }
        // Registry text may carry a terminating NUL, or more after it; what follows the first one
        // is cut. Without a NUL, find gives npos and the whole value stays.
        data = data.substr(0, data.find(u'\0'));
        // The stand-in's values are full paths; a bare file name is looked
        // for in the fonts folders, and a relative path names nothing sure.
        const bool hasFolder = std::any_of(data.begin(), data.end(), Quelm::IsPathSeparator);
        // The test for empty data comes first because data[0] is read after it.
        if (data.empty() || (hasFolder && data[0] != u'/') || !Quelm::IsFontFile(data))
            continue;
        Quelm::WString path;
        if (hasFolder) {
            path = Exists(data) ? data : Quelm::WString();
        } else {
            for (const Quelm::WString& folder : folders) {
                // The folders already end in a separator, so plain joining gives a path. The first
                // folder that has the file wins.
                if (Exists(folder + data)) {
                    path = folder + data;
                    break;
                }
            }
        }
        if (path.empty())
            continue;
        Quelm::WString wideName = valueName;
        if (wideName.empty())
            continue;
        StripKind(wideName);
        InstalledFace face;
        try {
            Quelm::WStrToStr(wideName, face.name);
        } catch (const Quelm::Errors&) {
            continue; // a name no narrow text holds loses its face, not the list
        }
        // The entry is added empty and filled only when the file can be read. A bad file therefore
        // stays known as empty, and the next value that names it skips it without opening it
        // again.
        auto [known, added] = read.try_emplace(path);
        if (added) {
            InstalledFace probe;
            if (ReadFaceFile(probe, path))
                known->second = probe;
        }
        if (!known->second)
            continue;
        // Just the PostScript name comes from the file. The face keeps the name of its registry
        // value, so ParseName splits that one, and two values for one file give two faces with
        // different words.
        face.postScriptName = known->second->postScriptName;
        face.path = path;
        face.ParseName();
        // The order of the values is kept, and it matters: FindBestFace lets the earlier of two
        // equal faces win, and GetFontMapping falls back to the first one.
        faces_.push_back(std::move(face));
    }
    FillStandardFaces();
}

Font::FontCollector::FontCollector(std::vector<InstalledFace> faces) : faces_(std::move(faces))
{
    // ParseName is not called here, so the given faces must bring their words. A face without
    // words can still match by its whole name, but ScoreFace never makes it a candidate.
    FillStandardFaces();
}

Font::FontCollector::~FontCollector()
{
    if (library_)
        FT_Done_FreeType(library_);
}

void Font::FontCollector::FillStandardFaces()
{
    for (const InstalledFace& face : faces_) {
        // A face goes under the first key it matches. When several faces match one key, the last
        // one in the list stays, since the assignment overwrites.
        for (const StandardKey& key : kStandardKeys) {
            if (IsExactMatch(face, key.key, key.style)) {
                standardFaces_[key.key] = face;
                break;
            }
        }
    }
}

const Font::FontCollector::InstalledFace* Font::FontCollector::FindStandardFace(const std::string& key) const
{
    // The pointer leads into the collector's own table, so it holds only as long as the collector
    // does.
    const auto it = standardFaces_.find(key);
    return it == standardFaces_.end() ? nullptr : &it->second;
}

bool Font::FontCollector::ReadFaceFile(InstalledFace& face, const Quelm::WString& path) const
{
    if (path.empty())
        return false;
    // The path is set before anything can fail, so the face is meaningful only when the result is
    // true.
    face.path = path;
    std::string systemPath;
    if (!library_ || !Quelm::TryToSystemPath(path, systemPath))
        return false;
    // Opened by path: FreeType reads the tables it needs, not the file whole.
    FaceFile file(systemPath);
    // A plain Type 1 font answers from its own text: FreeType would decrypt
    // and copy every glyph to tell the same.
    std::string bytes;
    if (file.ReadType1(bytes)) {
        if (std::optional<std::string> name = ReadPlainType1Name(bytes)) {
            face.postScriptName = std::move(*name);
            face.ParseName();
            return true;
        }
    }
    // This is reached for other formats and also for a Type 1 file whose name could not be read
    // from its text.
    const FT_Face ftFace = file.Open(library_);
    if (!ftFace)
        return false;
    bool usable = false;
    // An exception caught here still lets FT_Done_Face run below, which has to happen before the
    // file object closes its stream.
    try {
        usable = TryToSetUnicodeCharMap(ftFace) && ftFace->units_per_EM != 0;
        if (usable) {
            // FreeType gives null for a face without such a name. The text belongs to the face, so
            // it is copied before the face is released.
            const char* postScriptName = FT_Get_Postscript_Name(ftFace);
            face.postScriptName = postScriptName ? postScriptName : "";
            face.ParseName();
        }
    } catch (const Quelm::Errors&) {
        usable = false;
    }
    FT_Done_Face(ftFace);
    return usable;
}

bool Font::FontCollector::TryToSetUnicodeCharMap(FT_FaceRec_* face)
{
    if (!face)
        Raise(wrongParam, "Zorvane::Vexel::Text::Parser::Font::FontCollector::TryToSetUnicodeCharMap", 3120);
    // The first Unicode map that FreeType accepts stays selected on the face, and later glyph
    // lookups go through it. A map it refuses is passed over.
    for (FT_Int i = 0; i < face->num_charmaps; ++i) {
        FT_CharMap map = face->charmaps[i];
        if (map->encoding == FT_ENCODING_UNICODE && FT_Set_Charmap(face, map) == 0)
            return true;
    }
    return false;
}

bool Font::FontCollector::IsExactMatch(const InstalledFace& face, const std::string& family, const char* style)
{
    if (face.name == family)
        return true;
    const std::vector<std::string> familyWords = SplitAtSpaces(family);
    // The family's words must appear in the face in order and without gaps other than PS, MT, MS
    // and the given style word. Times New Roman PS Bold MT matches "Times New Roman Bold", while
    // Arial Bold does not match "Arial" because Bold is left over.
    std::size_t position = 0;
    for (const std::string& word : face.words) {
        if (position < familyWords.size() && word == familyWords[position])
            ++position;
        else if (word == "PS" || word == "MT" || word == "MS" || (style && word == style))
            continue;
        else
            return false;
    }
    // A face that ends early fails here, so "Times New" does not match "Times New Roman".
    return position == familyWords.size();
}

Font::FontCollector::Score Font::FontCollector::ScoreFace(const std::string& request, const InstalledFace& face)
{
    Score result;
    if (request.empty() || face.words.empty())
        return result;
    std::size_t main = 0;
    const std::vector<std::string>& words = face.words;
    // These prefixes say nothing about the design, so the main word is the one after them: for "MS
    // UI Gothic" it is index 2, Gothic. A name made of prefixes alone has no main word and is no
    // candidate.
    if (EqualNoCase(words[0], "MS") || EqualNoCase(words[0], "MT") || EqualNoCase(words[0], "MV"))
        main = (words.size() >= 2 && EqualNoCase(words[1], "UI")) ? 2 : 1;
    if (main >= words.size())
        return result;
    const std::string& word = words[main];
    // Words are searched as parts of the request, case included, so short words can hit by
    // accident. The exceptions stop "Berlin" from being found in "Berling", "RomanC" in
    // "RomanCondensed", and "Italic" where no space comes before it.
    if (!Contains(request, word) || (word == "Italic" && !Contains(request, " Italic")) ||
        (word == "RomanC" && Contains(request, "RomanCondensed")) ||
        (word == "Berlin" && Contains(request, "Berling")))
        return result;
    // The main word gives 1, and each further word of the face adds to the score or to the misses.
    // For the request "Arial Bold", the face Arial Bold scores 2 with no miss, and Arial Black
    // scores 1 with one. Words of the request that the face lacks cost nothing.
    result.score = 1;
    result.candidate = true;
    for (std::size_t i = main + 1; i < words.size(); ++i) {
        if (Contains(request, words[i]))
            ++result.score;
        else
            ++result.misses;
    }
    return result;
}

bool Font::FontCollector::FindBestFace(const std::vector<InstalledFace>& faces, const std::string& request,
                                       std::string& family, Quelm::WString& path)
{
    const InstalledFace* best = nullptr;
    Score bestScore;
    for (const InstalledFace& face : faces) {
        Score score = ScoreFace(request, face);
        // A zero score takes these faces out of the choice, however well their words fit.
        if (Contains(face.name, "Gothic"))
            score.score = 0;
        if (!score.candidate || score.score == 0)
            continue;
        if (!best || score.score > bestScore.score) {
            best = &face;
            // Equal scores are decided by fewer misses, and a full tie keeps the earlier face. The
            // exception keeps a Goudy Stout face from winning such a tie when the request names
            // Goudy without Stout.
            bestScore = score;
        } else if (score.score == bestScore.score && score.misses < bestScore.misses &&
                   !(Contains(face.name, "Goudy") && Contains(face.name, "Stout") && Contains(request, "Goudy") &&
                     !Contains(request, "Stout"))) {
            best = &face;
            bestScore = score;
        }
    }
    if (!best)
        return false;
    // A match on the main word alone is too weak for a face with "Old" in its name and two or more
    // misses. The request "Bookman" against Bookman Old Style scores 1 with 2 misses and is
    // refused, so GetFontMapping goes on to its standard faces.
    if (bestScore.score == 1 && bestScore.misses > 1 &&
        std::find(best->words.begin(), best->words.end(), "Old") != best->words.end())
        return false;
    // The outputs are written only on success, so a refused request leaves the caller's values as
    // they were.
    family = best->name;
    path = best->path;
    return true;
}

} // namespace Zorvane::Vexel::Text::Parser
