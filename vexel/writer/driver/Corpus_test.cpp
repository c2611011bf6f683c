// Whole conversions of real files: the corpus's CAD plots and a text page
// turned into page scripts by tools that are not ours, converted, and the
// drawings judged by ezdxf and LibreCAD; seeded mutations of a script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "quelm/testing/ScratchFolder.h"
#include "vexel/options/Options.h"
#include "vexel/writer/driver/QuirelDocument.h"
#include "vexel/writer/testing/Drawings.h"
#include "vexel/writer/testing/ScriptedPage.h"

namespace Zorvane::Vexel {
namespace {

namespace fs = std::filesystem;
using Testing::ReadFileBytes;

// An environment variable that is set but empty counts as unset, and the path then falls back to
// the corpus beside the source folder.
std::string CorpusPath(const std::string& relative)
{
    const char* dir = std::getenv("PLOTMERE_CORPUS_DIR");
    return (dir && *dir ? std::string(dir) : std::string(PLOTMERE_SOURCE_DIR) + "/../shared/corpus") + "/" +
           relative;
}

// Converts unit by unit, which keeps a path intact only while it is plain ASCII.
std::string CorpusNarrow(const Quelm::WString& w) { return std::string(w.begin(), w.end()); }

// The key's number in the tool's "key value" lines; -1 when missing.
long Value(const std::string& printed, const std::string& key)
{
    std::istringstream in(printed);
    // Searching backwards from position 0 matches only at the start of the line, and the added
    // space stops a key from matching a longer one that begins with it. For "recovered 120" the
    // number starts after 9 + 1 characters.
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + " ", 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    return -1;
}

// Gives each test its own scratch folder for the page scripts and the drawings, and the two steps
// from a PDF to DXF files: Script, then Convert.
class WriterCorpus : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scratch_.Valid()); }

    // The page script of a corpus PDF, written by tools/page_script.py.
    std::string Script(const std::string& pdf, int pages = 0)
    {
        // Named after the PDF without its folder, so "cad/usa.pdf" gives "usa.script"; two PDFs
        // with the same stem in one test would share a file.
        const std::string out = scratch_.Path(fs::path(pdf).stem().string() + ".script");
        std::string printed;
        // With pages 0 the option is left out and the tool decides how much it reads. The quotes
        // keep paths with spaces in one piece in the shell.
        const std::string args = "'" + CorpusPath(pdf) + "' '" + out + "'" +
                                 (pages ? " --pages " + std::to_string(pages) : std::string());
        // A fatal assertion can't be used in a function that returns a value, so a failing tool is
        // recorded here and the test goes on with whatever the file holds.
        EXPECT_EQ(Testing::RunOracle("tools/page_script.py", args, &printed), 0) << printed;
        return ReadFileBytes(out);
    }

    std::vector<std::string> Convert(const std::string& script, const std::string& folder, const Options& options)
    {
        // The script is parsed before the folder is created, so one that can't be read leaves no
        // folder behind. The mutation test allows for that.
        auto document = std::make_shared<Testing::ScriptedDocument>(options, Testing::ReadPageScripts(script));
        fs::create_directories(scratch_.Path(folder));
        std::vector<Quelm::WString> results;
        // Constructing the object is the whole conversion; the paths of the drawings arrive in
        // results. Errors pass through to the caller, which then gets no list.
        QuirelDocument(document->GetDocInfo(), document->GetPagesToConvert(document->GetSelection()), options, 6,
                       scratch_.Wide(folder + "/page.dxf"), results);
        std::vector<std::string> files;
        for (const auto& r : results)
            files.push_back(CorpusNarrow(r));
        return files;
    }

    Quelm::Testing::ScratchFolder scratch_;
};

TEST_F(WriterCorpus, CadPlotsComeBack)
{
    for (const char* name : {"usa", "hatches_2", "colors"}) {
        SCOPED_TRACE(name);
        const std::string script = Script(std::string("cad/") + name + ".pdf");
        ASSERT_FALSE(script.empty());
        for (const bool colored : {false, true}) {
            SCOPED_TRACE(colored ? "coloured" : "plain");
            Options options;
            options.SetAutoCADColored(colored);
            // Separate folders, such as "usa-p" and "usa-c", keep the two conversions of a plot
            // from meeting at the same output name.
            const std::string folder = std::string(name) + (colored ? "-c" : "-p");
            const std::vector<std::string> files = Convert(script, folder, options);
            ASSERT_EQ(files.size(), 1u);

            std::vector<Testing::ReaderFindings> found;
            std::string printed;
            ASSERT_EQ(Testing::CheckWithReaders(scratch_.Path(folder), files, found, &printed), 0) << printed;
            ASSERT_EQ(found.size(), 1u) << printed;
            // The hatch count passed in is the one the reader found, so this call sets no fixed
            // number of hatches for the plot.
            Testing::ExpectReadable(found[0], found[0].Number("hatches"), printed);
            // The plots' glyphs are outlines: no text comes back as MTEXT.
            EXPECT_EQ(std::count_if(found[0].entities.begin(), found[0].entities.end(),
                                    [](const std::string& e) { return e.rfind("MTEXT", 0) == 0; }),
                      0);

            std::string fidelity;
            // The tool gets the source DXF, the PDF plotted from it and the converted drawing, in
            // that order.
            const std::string args = "'" + CorpusPath(std::string("cad/") + name + ".dxf") + "' '" +
                                     CorpusPath(std::string("cad/") + name + ".pdf") + "' '" + files[0] + "'";
            ASSERT_EQ(Testing::RunOracle("vexel/writer/testing/cad_fidelity.py", args, &fidelity), 0) << fidelity;
            const long segments = Value(fidelity, "segments"), recovered = Value(fidelity, "recovered");
            // Value gives -1 for a missing key, and a count of zero would let the comparison below
            // pass without proving anything.
            ASSERT_GT(segments, 0) << fidelity;
            // At least 99 percent, in whole numbers to avoid rounding: of 1000 segments, 990 are
            // enough because 990 * 100 equals 1000 * 99.
            EXPECT_GE(recovered * 100, segments * 99) << fidelity;
            std::printf("%s %s: %ld of %ld source segments recovered\n", name, colored ? "coloured" : "plain",
                        recovered, segments);
        }
    }
}

// The words of pdftotext -raw, as a set.
std::set<std::string> Words(const std::string& text)
{
    // A set drops order and repeats, so comparing two of them tells which words are present, not
    // how often or where.
    std::set<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.insert(w);
    return words;
}

TEST_F(WriterCorpus, TextPagesKeepTheirWords)
{
    for (const char* pdf : {"pypdf-samples/002-trivial-libre-office-writer.pdf", "pypdf-samples/pdflatex-4-pages.pdf"}) {
        SCOPED_TRACE(pdf);
        // Only the first page is scripted, which matches the page range given to pdftotext below
        // and makes a single drawing the right result.
        const std::string script = Script(pdf, 1);
        const std::vector<std::string> files = Convert(script, fs::path(pdf).stem().string(), Options());
        ASSERT_EQ(files.size(), 1u);
        std::vector<Testing::ReaderFindings> found;
        std::string printed;
        ASSERT_EQ(Testing::CheckWithReaders(fs::path(files[0]).parent_path().string(), files, found, &printed), 0)
            << printed;
        ASSERT_EQ(found.size(), 1u);
        Testing::ExpectReadable(found[0], found[0].Number("hatches"), printed);

        // The decoded MTEXT texts, and the words pdftotext reads.
        std::string texts;
        std::istringstream lines(printed);
        for (std::string line; std::getline(lines, line);) {
            // Other lines of the readers' report are passed over.
            if (line.rfind("plain ", 0) != 0)
                continue;
            // The last field holds the text's bytes as pairs of hex digits, so "4869" becomes
            // "Hi". The loop's bound leaves out an unpaired digit at the end.
            const std::string hex = line.substr(line.rfind(' ') + 1);
            for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
                texts += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
            // Without the space, the last word of one text and the first of the next would run
            // together and both count as lost.
            texts += ' ';
        }
        std::string raw;
        ASSERT_EQ(Testing::RunCommand("pdftotext -raw -f 1 -l 1 '" + CorpusPath(pdf) + "' -", &raw), 0);
        // The tokenizer reads the soft hyphen, the hyphen, the figure and en
        // dashes and the minus sign as '-'.
        for (const char* dash : {"\u00AD", "\u2010", "\u2012", "\u2013", "\u2212"})
            for (std::size_t at; (at = raw.find(dash)) != std::string::npos;)
                raw.replace(at, std::string(dash).size(), "-");
        const std::set<std::string> expected = Words(raw), got = Words(texts);
        // Keeps the test from passing on a page where pdftotext found next to nothing.
        ASSERT_GT(expected.size(), 20u);
        std::size_t kept = 0;
        // Collects missing words for the failure message and takes no more once it has reached 400
        // characters.
        std::string lost;
        for (const std::string& w : expected) {
            if (got.count(w))
                ++kept;
            else if (lost.size() < 400)
                lost += w + " ";
        }
        std::printf("%s: %zu of %zu words\n", pdf, kept, expected.size());
        // Every word of the PDF must be in the drawing; extra words in the drawing are not held
        // against it.
        EXPECT_EQ(kept, expected.size()) << lost;
    }
}

// Seeded mutations of a real script: odd numbers, odd kinds, records
// dropped or repeated. Each conversion gives readable drawings or a clean
// error, never a crash or a half-written file.
TEST_F(WriterCorpus, MutatedScriptsGiveDrawingsOrCleanErrors)
{
    // The two scripts are joined into one document, so a round can damage a plot, a text page or
    // both.
    const std::string script = Script("cad/hatches_2.pdf") + Script("pypdf-samples/002-trivial-libre-office-writer.pdf", 1);
    std::vector<std::string> lines;
    {
        std::istringstream in(script);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    ASSERT_GT(lines.size(), 100u);
    // Odd values of each field's own type, so the script still reads and
    // the writer gets them.
    const char* oddInts[] = {"0", "-1", "1", "2", "3", "4", "2147483647", "-2147483648", "100000000"};
    const char* oddReals[] = {"nan", "inf", "-inf", "1e300", "-1e300", "0", "-5", "1e-300", "1e9"};
    const auto oddValue = [&](const std::string& kind, std::size_t field) -> std::string {
        // Fields are counted from 0, which is the record's kind. These are the ones that take a
        // real number; the rest get integers unless a case below says otherwise.
        const bool real = (kind == "text" && field >= 2 && field <= 6) || (kind == "shape" && field == 5) ||
                          (kind == "font" && field == 2);
        // From field 8 on, a text record gets a real only in field 10 and otherwise one of the
        // first six odd integers, -1 to 4, so the huge ones stay out of these fields.
        if (kind == "text" && field >= 8)
            return field == 10 ? oddReals[random() % std::size(oddReals)] : oddInts[random() % 6];
        if (kind == "font" && field == 3)
            return "FFFFFF";
        return real ? oddReals[random() % std::size(oddReals)] : oddInts[random() % std::size(oddInts)];
    };
    std::mt19937 random(4040);
    int written = 0, refused = 0;
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        // Each round starts again from the unchanged lines, so damage does not build up from round
        // to round.
        std::vector<std::string> mutated = lines;
        for (int k = 0; k < 12; ++k) {
            // Picks from 1 to the last index, so the first line is never touched. The size stays
            // well above 1, as more than 100 lines lose at most 12 in a round.
            const std::size_t at = 1 + random() % (mutated.size() - 1);
            std::vector<std::string> fields;
            std::istringstream in(mutated[at]);
            for (std::string f; in >> f;)
                fields.push_back(f);
            // Page records stay as they are. The turn is spent all the same, so a round makes at
            // most 12 changes.
            if (fields.empty() || fields[0] == "page")
                continue;
            // One draw in four drops the record, one repeats it, and the other two change a field.
            switch (random() % 4) {
            case 0:
                mutated.erase(mutated.begin() + static_cast<long>(at));
                // Must skip the write-back below: after the erase, this index holds the following
                // record, or lies past the end if the last one was dropped.
                continue;
            case 1:
                mutated.insert(mutated.begin() + static_cast<long>(at), mutated[at]);
                continue;
            default:
                // A record with nothing but its kind has no field to change and is written back as
                // it was.
                if (fields.size() > 1) {
                    const std::size_t field = 1 + random() % (fields.size() - 1);
                    if (fields[0] == "text" && field == 8)
                        fields[field] += ",0,ffff,d800,5c,7b";  // more units than positions
                    else
                        fields[field] = oddValue(fields[0], field);
                }
            }
            // Joined with single spaces, since splitting dropped the original spacing.
            std::string joined;
            for (const std::string& f : fields)
                joined += (joined.empty() ? "" : " ") + f;
            mutated[at] = joined;
        }
        std::string text;
        for (const std::string& l : mutated)
            text += l + "\n";
        const std::string folder = "m" + std::to_string(round);
        Options options;
        // Odd rounds are coloured and every third round runs without multithreading, so rounds 0
        // to 3 already cover all four combinations.
        options.SetAutoCADColored(round % 2 == 1);
        options.SetMultithreadedConversion(round % 3 != 0);
        std::vector<std::string> files;
        // Only engine errors count as a clean refusal; an exception of another type escapes and
        // fails the test.
        try {
            files = Convert(text, folder, options);
        } catch (const Quelm::Errors& e) {
            // A refusal must say why, with at least one frame and a code in the last.
            ASSERT_FALSE(e.empty());
            EXPECT_FALSE(e.back().Code.empty());
            // Nothing of a failed conversion stays.
            EXPECT_TRUE(!fs::exists(scratch_.Path(folder)) || fs::is_empty(scratch_.Path(folder))) << e.back().Code;
            ++refused;
            continue;
        }
        ASSERT_FALSE(files.empty());
        std::vector<Testing::ReaderFindings> found;
        std::string printed;
        ASSERT_EQ(Testing::CheckWithReaders(scratch_.Path(folder), files, found, &printed, false), 0) << printed;
        // One finding for each drawing, so no file goes unjudged.
        ASSERT_EQ(found.size(), files.size());
        for (const auto& f : found) {
            for (const std::string& note : f.notes)
                ADD_FAILURE() << note;
            EXPECT_EQ(f.Number("raw_errors"), 0) << printed;
            EXPECT_EQ(f.Number("audit_errors"), 0) << printed;
            EXPECT_EQ(f.Number("handles_ok"), 1) << printed;
        }
        ++written;
    }
    std::printf("mutated scripts: %d written, %d refused\n", written, refused);
    // Keeps the test from passing when every mutated script is refused.
    EXPECT_GT(written, 0);
}

} // namespace
} // namespace Zorvane::Vexel
