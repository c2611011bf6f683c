// The fonts of every qpdf-"ok" file of the corpus, built through the typed
// font classes (the probe's font listing), against independent readers:
// poppler's pdffonts for type, name, embedding, ToUnicode and the Type 0
// encoding name; qpdf's decoded stream data (the objects oracle) for every
// font file, ToUnicode and CMap stream; pikepdf's expansion of W, W2 and
// Differences; pikepdf's reading for the keys and values a font is written
// back with; and every font class reached written, read back and written
// again to the same object.
//
// Stated differences, each from a rule of the font classes:
// - pdffonts also lists fonts of annotation appearances and of patterns'
//   resources, which the walk does not reach; the walk reaches fonts only
//   through page-tree resources, forms and Type 3 resources. Only fonts both
//   list are compared, and the walk may not find a font pdffonts lacks.
// - a font that fails to build is counted in font_errors, never compared.
// - pdffonts counts a Type 3 font as embedded (its glyph procedures are);
//   for the typed classes embedded means a font file is present, so Type 3
//   fonts are compared on the other columns.
// - pdffonts names the type from the font program's data when the data
//   are of another format than the font file key and its Subtype say
//   (OpenType data under FontFile3 /Type1C, a Type 1 program under a CID
//   font); the classes do not look into the program, so the type is not
//   compared when the data's first bytes contradict the key.
// - the encoding is compared for Type 0 fonts whose Encoding is a name;
//   pdffonts names simple fonts' encodings from the font program
//   ("Builtin", "Custom") where the dictionary holds none.

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/corpus/ProbeRunner.h"
#include "folian/filters/corpus/CorpusFiles.h"

namespace Zorvane::Folian::ADP {
namespace {

namespace fs = std::filesystem;

// Far above what the probe takes on any corpus file, in the sanitizer build
// too: it only ends a probe that hangs.
constexpr double kFontsCorpusProbeCpuSeconds = 60;

// Font streams of the corpus that qpdf's reading leaves without a digest,
// and files pdffonts lists that the library refuses on purpose (AES-256,
// PDF 2.0 headers): their fonts go unchecked.
constexpr long kMostUndigested = 2;
constexpr long kMostUnopened = 8;

std::vector<std::string> FontsCorpusCells(const std::string& line)
{
    std::vector<std::string> f;
    std::stringstream in(line);
    for (std::string cell; std::getline(in, cell, '\t');)
        f.push_back(cell);
    if (!line.empty() && line.back() == '\t')
        f.emplace_back();
    return f;
}

std::vector<std::pair<std::string, std::string>> Index(const fs::path& folder)
{
    std::vector<std::pair<std::string, std::string>> rows;
    std::ifstream in(folder / "index.tsv");
    for (std::string line; std::getline(in, line);) {
        const auto f = FontsCorpusCells(line);
        if (f.size() >= 2)
            rows.emplace_back(f[0], f[1]);
    }
    return rows;
}

std::vector<std::string> FontsCorpusLines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The first bytes of the data fit the font file key and its format.
bool MagicFitsKey(const std::string& type, const std::string& key, const std::string& magic)
{
    const bool openType = magic == "4f54544f";                                  // OTTO
    const bool trueType = magic == "00010000" || magic == "74727565" || magic == "74746366";
    const bool cff = magic.rfind("01", 0) == 0;
    const bool type1 = magic.rfind("2521", 0) == 0 || magic.rfind("80", 0) == 0; // %! or PFB
    // A CID font holds no plain Type 1 program.
    if (key == "FontFile")
        return type1 && type.rfind("CID ", 0) != 0;
    if (key == "FontFile2")
        return trueType;
    if (key == "FontFile3")
        return type.find("(OT)") != std::string::npos ? openType || trueType : cff;
    return true;
}

struct FileCheck {
    long Fonts = 0, Compared = 0, Errors = 0, Streams = 0, Widths = 0, Differences = 0, OnlyPdffonts = 0, Written = 0;
    long Undigested = 0; // font streams qpdf's reading gives no digest for, so not compared
    std::vector<std::string> Failures;
};

// `ours` is the probe's font listing of the file.
FileCheck FontsCorpusCheckFile(const std::string& rel, const std::vector<std::string>& ours, const fs::path& fontOracle,
                               const fs::path& objectOracle)
{
    FileCheck check;
    std::map<std::string, std::vector<std::string>> fonts;
    std::map<std::string, std::string> data; // object -> md5
    std::map<std::string, std::set<std::string>> details; // "tag object" -> "key value"
    for (const std::string& line : ours) {
        const auto f = FontsCorpusCells(line);
        if (f.size() >= 9 && f[0] == "font") {
            fonts[f[1]] = f;
            ++check.Fonts;
            check.Errors += f[2] == "error";
        } else if (f.size() >= 4 && f[0] == "data") {
            data[f[1]] = f[3];
        } else if (f.size() >= 4 && (f[0] == "w" || f[0] == "w2" || f[0] == "diff" || f[0] == "written")) {
            details[f[0] + " " + f[1]].insert(f[2] + " " + f[3]);
        } else if (f.size() >= 3 && f[0] == "unstable") {
            check.Failures.push_back(rel + " " + f[2] + " " + f[1] + ": written, read back and written again differs");
        }
    }
    std::set<std::string> listed;
    std::map<std::string, std::set<std::string>> theirs;
    for (const std::string& line : FontsCorpusLines(fontOracle)) {
        const auto f = FontsCorpusCells(line);
        if (f.size() >= 7 && f[0] == "pdffonts") {
            listed.insert(f[1]);
            const auto it = fonts.find(f[1]);
            if (it == fonts.end()) {
                ++check.OnlyPdffonts;
                continue;
            }
            const auto& o = it->second;
            if (o[2] == "error")
                continue;
            ++check.Compared;
            const std::string name = o[3].empty() ? "[none]" : o[3];
            const std::string encoding = o[6];
            const bool type0 = o[2].rfind("CID ", 0) == 0;
            const bool type3 = o[2] == "Type 3";
            const bool typeFromData = !MagicFitsKey(o[2], o[7], o[8]);
            if ((o[2] != f[2] && !typeFromData) || name != f[3] || (o[4] != f[4] && !type3) || o[5] != f[5] ||
                (type0 && !typeFromData && !encoding.empty() && encoding != f[6]))
                check.Failures.push_back(rel + " font " + f[1] + ": ours " + o[2] + "|" + name + "|" + o[4] + "|" +
                                         o[5] + "|" + encoding + ", pdffonts " + f[2] + "|" + f[3] + "|" + f[4] +
                                         "|" + f[5] + "|" + f[6]);
        } else if (f.size() >= 4) {
            theirs[f[0] + " " + f[1]].insert(f[2] + " " + f[3]);
        }
    }
    for (const auto& [number, f] : fonts) {
        if (!listed.count(number) && f[2] != "error" && !listed.empty())
            check.Failures.push_back(rel + " font " + number + " is not in pdffonts' listing");
    }
    // Every table the probe listed equals pikepdf's expansion of that object.
    for (const auto& [key, values] : details) {
        const auto it = theirs.find(key);
        const std::size_t count = values.size();
        if (key[0] == 'd')
            check.Differences += static_cast<long>(count);
        else if (key[1] == 'r')
            check.Written += static_cast<long>(count);
        else
            check.Widths += static_cast<long>(count);
        if (it == theirs.end() || it->second != values)
            check.Failures.push_back(rel + " " + key + ": " + std::to_string(count) +
                                     " entries differ from pikepdf's " +
                                     std::to_string(it == theirs.end() ? 0 : it->second.size()));
    }
    // Stream data against qpdf's decoding.
    std::map<std::string, std::string> md5;
    for (const std::string& line : FontsCorpusLines(objectOracle)) {
        const auto f = FontsCorpusCells(line);
        if (f.size() >= 4)
            md5[f[0]] = f[3];
    }
    for (const auto& [number, digest] : data) {
        const auto it = md5.find(number);
        if (it == md5.end() || it->second == "-") {
            ++check.Undigested;
            continue;
        }
        ++check.Streams;
        if (it->second != digest)
            check.Failures.push_back(rel + " stream " + number + ": data differ from qpdf's decoding");
    }
    return check;
}

TEST(FontsCorpus, FontsAgreeWithPdffontsQpdfAndPikepdf)
{
    const fs::path fontsDir(ADP_FONTS_DIR);
    const fs::path objectsDir(ADP_OBJECTS_DIR);
    const auto rows = Index(fontsDir);
    ASSERT_FALSE(rows.empty()) << fontsDir;
    std::map<std::string, std::string> objectFiles;
    for (const auto& [name, rel] : Index(objectsDir))
        objectFiles[rel] = name;
    const auto passwords = COS::Testing::ReadPasswords(COS::Testing::CorpusDir());

    // The probe's font listing of every file, several at once.
    std::vector<std::vector<std::string>> args;
    for (const auto& [rel, name] : rows) {
        args.push_back({"--fonts", (COS::Testing::CorpusDir() / rel).string()});
        if (const auto pw = passwords.find(rel); pw != passwords.end() && !pw->second.empty())
            args.back().push_back(pw->second);
    }
    const fs::path scratch = fs::path(PLOTMERE_BINARY_DIR) / "fonts-probe";
    const std::vector<COS::Testing::ProbeResult> results = COS::Testing::RunProbes(
        CORPUS_PROBE_PATH, args, scratch, Folian::Testing::CpuLimit(kFontsCorpusProbeCpuSeconds),
        Folian::Testing::ChildJobs(CORPUS_CHILDREN));

    std::vector<FileCheck> checks(rows.size());
    long unopened = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [rel, name] = rows[i];
        // The probe exits with 1 when the document does not open (the
        // refusals on purpose; the corpus walk judges opening).
        if (results[i].ExitCode == 1) {
            ++unopened;
            continue;
        }
        if (results[i].End != COS::Testing::ProbeResult::Exited) {
            checks[i].Failures.push_back(rel + ": the probe ended in " + results[i].Outcome() + " " +
                                         results[i].Death);
            continue;
        }
        const fs::path objects = objectFiles.count(rel) ? objectsDir / objectFiles[rel] : fs::path();
        checks[i] = FontsCorpusCheckFile(rel, FontsCorpusLines(COS::Testing::ProbeOutput(scratch, i)), fontsDir / name, objects);
    }
    FileCheck total;
    for (const FileCheck& c : checks) {
        total.Fonts += c.Fonts;
        total.Compared += c.Compared;
        total.Errors += c.Errors;
        total.Streams += c.Streams;
        total.Widths += c.Widths;
        total.Differences += c.Differences;
        total.OnlyPdffonts += c.OnlyPdffonts;
        total.Written += c.Written;
        total.Undigested += c.Undigested;
        for (const std::string& f : c.Failures)
            ADD_FAILURE() << f;
        // A file qpdf checks as ok builds every font it reaches.
        EXPECT_EQ(c.Errors, 0);
    }
    std::cout << "fonts: " << total.Fonts << " reached, " << total.Compared << " compared with pdffonts, "
              << total.OnlyPdffonts << " listed by pdffonts only, " << total.Errors << " failed; " << total.Streams
              << " streams equal to qpdf's data, " << total.Undigested << " without qpdf's digest; " << total.Widths << " CID metrics and " << total.Differences
              << " Differences codes equal to pikepdf's; " << total.Written
              << " fonts written back as their rules give from pikepdf's reading; " << unopened
              << " files refused" << std::endl;
    EXPECT_GT(total.Compared, 100);
    // A font stream qpdf's reading gives no digest for goes unchecked: a
    // few (data qpdf does not decode), never a missing oracle.
    EXPECT_LE(total.Undigested, kMostUndigested);
    EXPECT_LE(unopened, kMostUnopened);
}

} // namespace
} // namespace Zorvane::Folian::ADP
