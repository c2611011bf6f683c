#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Fixtures made at test time by the reference tools (pdfimages, opj_compress,
// opj_decompress, jbig2dec, tiffcp) in the build folder, never in the
// repository, and readers for what those tools write.
namespace Zorvane::Folian::COS::Filter::Testing {

// A folder of the build tree for one group of fixtures, created when
// missing: <build>/filters-fixtures/<name>.
std::string FixtureDir(const std::string& name);
// A folder for one group of fixtures of this test process alone, removed
// when the process ends: CTest runs the cases of one executable as parallel
// processes, which must not write the same files.
std::string LocalDir(const std::string& name);
// The corpus folder: $PLOTMERE_CORPUS_DIR, else ../shared/corpus from the
// source tree.
std::string CorpusDir();

// Runs a shell command with its output discarded; true when it exits 0.
bool RunTool(const std::string& command);
// The shell-quoted form of a path or argument.
std::string Quote(const std::string& text);

bool ReadFileBytes(const std::string& path, std::string& bytes);
bool WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// A netpbm image: P4 (bits as stored, rows padded to bytes, 1 = black), P5,
// P6 or P7 (PAM); samples of more than 8 bits are kept as two bytes, big
// endian, as the format stores them.
struct Pnm {
    int Width = 0;
    int Height = 0;
    int Channels = 0;
    int MaxValue = 0;
    bool Bitmap = false;
    std::string Samples;
};
bool ReadPnm(const std::string& path, Pnm& image);
// A non-interlaced grayscale PNG of 1 or 8 bits, as pdfimages writes them:
// rows as stored (1-bit rows padded to bytes, 0 black), Bitmap set for 1 bit.
bool ReadPng(const std::string& path, Pnm& image);
std::string PnmText(int width, int height, int channels, int maxValue, const std::string& samples);

// The seed of a mutation test: the one given, unless the environment
// variable PLOTMERE_MUTATION_SEED names another, for a longer hunt by hand.
unsigned MutationSeed(unsigned fallback);

// One image of `pdfimages -list`.
struct ListedImage {
    std::string File; // path under the corpus folder
    int Page = 0;
    int Number = 0;   // pdfimages' running number in the file
    std::string Type; // image, mask, smask, stencil
    int Width = 0;
    int Height = 0;
    std::string Encoding; // jpx, jbig2, ccitt ...
    int Object = 0;       // 0 for inline images
};
// Every image of the corpus, sorted by file and number: read from the
// listing in the build folder, which the CTest fixture step
// (folian_corpus_images) writes once before the tests that need it; made
// here when it is missing or older than the corpus manifest.
const std::vector<ListedImage>& AllCorpusImages();
// Every image of the encoding in the corpus files, sorted by file and number.
std::vector<ListedImage> CorpusImages(const std::string& encoding);

} // namespace Zorvane::Folian::COS::Filter::Testing
