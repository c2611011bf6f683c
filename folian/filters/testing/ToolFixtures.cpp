/*
 * Gives filter tests their folders, shell and file access, image readers and the list of corpus
 * images. Paths start from FixtureDir, under which LocalDir puts a folder for the running process.
 * ReadPnm and ReadPng both fill a Pnm, so tool output in either format can be compared in the same
 * way. The corpus list comes from a cache file when that is fresh, else from pdfimages run on
 * several threads, and is then held for the life of the process.
 */
#include "folian/filters/testing/ToolFixtures.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <zlib.h>

#include "folian/filters/testing/ProcessFixtureDir.h"

namespace Zorvane::Folian::COS::Filter::Testing {

std::string FixtureDir(const std::string& name)
{
    const std::filesystem::path dir = std::filesystem::path(PLOTMERE_BINARY_DIR) / "filters-fixtures" / name;
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::string LocalDir(const std::string& name)
{
    // ProcessFixtureDir itself calls FixtureDir, so the result is
    // filters-fixtures/process-<pid>/<name>, and it vanishes with that parent at process end.
    const std::filesystem::path dir = std::filesystem::path(ProcessFixtureDir()) / name;
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::string CorpusDir()
{
    // A variable that is set but empty counts as unset.
    if (const char* dir = std::getenv("PLOTMERE_CORPUS_DIR"); dir && *dir)
        return dir;
    return (std::filesystem::path(PLOTMERE_SOURCE_DIR) / ".." / "shared" / "corpus").lexically_normal().string();
}

std::string Quote(const std::string& text)
{
    // Nothing is special to the shell inside single quotes except the quote itself, which has to
    // close the string, add an escaped quote and open it again: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// The redirections are appended to the text, so in a command made of several parts they apply to
// the last part.
bool RunTool(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

unsigned MutationSeed(unsigned fallback)
{
    const char* seed = std::getenv("PLOTMERE_MUTATION_SEED");
    // Text that is not a decimal number gives seed 0, not the fallback.
    return seed && *seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : fallback;
}

bool ReadFileBytes(const std::string& path, std::string& bytes)
{
    // When the file cannot be opened, bytes keeps its former content.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream content;
    content << file.rdbuf();
    bytes = content.str();
    return true;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

namespace {

// The next header token of a netpbm file, comments skipped.
std::string Token(const std::string& data, std::size_t& pos)
{
    // White space and comments may alternate, so skipping starts again after each comment. An
    // empty result means the data has ended. pos is left on the byte after the token, which
    // ReadPnm relies on to find the samples.
    for (;;) {
        while (pos < data.size() && std::isspace(static_cast<unsigned char>(data[pos])))
            ++pos;
        if (pos < data.size() && data[pos] == '#') {
            while (pos < data.size() && data[pos] != '\n')
                ++pos;
            continue;
        }
        break;
    }
    const std::size_t start = pos;
    while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos])))
        ++pos;
    return data.substr(start, pos - start);
}

} // namespace

bool ReadPnm(const std::string& path, Pnm& image)
{
    std::string data;
    if (!ReadFileBytes(path, data) || data.size() < 3 || data[0] != 'P')
        return false;
    // Skips the two magic characters.
    std::size_t pos = 2;
    image = Pnm{};
    const char kind = data[1];
    if (kind == '7') {
        for (;;) {
            const std::string key = Token(data, pos);
            // A header that ends before ENDHDR must stop here, since further calls would go on
            // returning empty tokens.
            if (key.empty())
                return false;
            if (key == "ENDHDR")
                break;
            if (key == "TUPLTYPE") {
                Token(data, pos);
                continue;
            }
            const int value = std::atoi(Token(data, pos).c_str());
            if (key == "WIDTH")
                image.Width = value;
            else if (key == "HEIGHT")
                image.Height = value;
            else if (key == "DEPTH")
                image.Channels = value;
            else if (key == "MAXVAL")
                image.MaxValue = value;
        }
    } else if (kind == '4' || kind == '5' || kind == '6') {
        image.Width = std::atoi(Token(data, pos).c_str());
        image.Height = std::atoi(Token(data, pos).c_str());
        image.Bitmap = kind == '4';
        image.Channels = kind == '6' ? 3 : 1;
        // P4 has no maximum value in its header; reading a token for it would swallow sample
        // bytes.
        image.MaxValue = image.Bitmap ? 1 : std::atoi(Token(data, pos).c_str());
    } else {
        return false;
    }
    ++pos; // the single white-space byte before the samples
    // Bitmap rows are padded to whole bytes: 10 x 3 pixels take 2 * 3 = 6 bytes. Otherwise samples
    // are counted: 4 x 2 RGB with a maximum of 65535 takes 4 * 2 * 3 * 2 = 48.
    std::size_t size = 0;
    if (image.Bitmap)
        size = std::size_t((image.Width + 7) / 8) * image.Height;
    else
        size = std::size_t(image.Width) * image.Height * image.Channels * (image.MaxValue > 255 ? 2 : 1);
    if (image.Width <= 0 || image.Height <= 0 || pos + size > data.size())
        return false;
    // Bytes after the expected size are dropped, so Samples has exactly the computed length.
    image.Samples = data.substr(pos, size);
    return true;
}

bool ReadPng(const std::string& path, Pnm& image)
{
    std::string data;
    if (!ReadFileBytes(path, data) || data.size() < 8 || data.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0)
        return false;
    // Each byte goes through unsigned char first; a plain char of 0x80 or more could be negative
    // and would set the upper bits.
    const auto big32 = [&](std::size_t at) {
        return (std::uint32_t(static_cast<unsigned char>(data[at])) << 24) |
               (std::uint32_t(static_cast<unsigned char>(data[at + 1])) << 16) |
               (std::uint32_t(static_cast<unsigned char>(data[at + 2])) << 8) |
               static_cast<unsigned char>(data[at + 3]);
    };
    image = Pnm{};
    int depth = 0, colour = -1, interlace = 0;
    std::string compressed;
    // A chunk has 12 bytes around its data: length, type and checksum, four each. The checksum is
    // skipped without being compared.
    for (std::size_t pos = 8; pos + 12 <= data.size();) {
        const std::uint32_t length = big32(pos);
        const std::string type = data.substr(pos + 4, 4);
        if (pos + 12 + length > data.size())
            return false;
        if (type == "IHDR" && length >= 13) {
            image.Width = static_cast<int>(big32(pos + 8));
            image.Height = static_cast<int>(big32(pos + 12));
            depth = static_cast<unsigned char>(data[pos + 16]);
            colour = static_cast<unsigned char>(data[pos + 17]);
            interlace = static_cast<unsigned char>(data[pos + 20]);
        } else if (type == "IDAT") {
            // The chunks are pieces of a single zlib stream, cut anywhere, so they have to be
            // joined before inflating.
            compressed += data.substr(pos + 8, length);
        }
        pos += 12 + length;
    }
    // colour starts at -1, so a file without a usable IHDR is refused here too, along with colour,
    // palette and alpha images.
    if (colour != 0 || interlace != 0 || (depth != 1 && depth != 8) || image.Width <= 0 || image.Height <= 0)
        return false;
    // Each stored row is one byte longer than this, for its filter number. A 1-bit row of 10
    // pixels has 2 data bytes and 3 stored ones.
    const std::size_t rowBytes = depth == 1 ? std::size_t(image.Width + 7) / 8 : std::size_t(image.Width);
    std::string raw((rowBytes + 1) * image.Height, '\0');
    uLongf rawSize = static_cast<uLongf>(raw.size());
    // A stream that inflates to fewer bytes than the header promises is refused as well as a
    // broken one.
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize, reinterpret_cast<const Bytef*>(compressed.data()),
                   static_cast<uLong>(compressed.size())) != Z_OK ||
        rawSize != raw.size())
        return false;
    // Undo the row filters; one byte per pixel for both depths.
    std::string rows(rowBytes * image.Height, '\0');
    for (int r = 0; r < image.Height; ++r) {
        const int filter = static_cast<unsigned char>(raw[r * (rowBytes + 1)]);
        const auto* in = reinterpret_cast<const unsigned char*>(raw.data()) + r * (rowBytes + 1) + 1;
        auto* out = reinterpret_cast<unsigned char*>(rows.data()) + r * rowBytes;
        const unsigned char* above = r ? out - rowBytes : nullptr;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // The decoded neighbours to the left, above and above left; those outside the image
            // count as 0. They are read from the output, so rows and bytes must be restored in
            // order.
            const int a = i ? out[i - 1] : 0, b = above ? above[i] : 0, c = (i && above) ? above[i - 1] : 0;
            int predictor = 0;
            switch (filter) {
            case 1:
                predictor = a;
                break;
            case 2:
                predictor = b;
                break;
            case 3:
                predictor = (a + b) / 2;
                break;
            case 4: {
                // The Paeth predictor takes the neighbour closest to a + b - c, with ties going to
                // a, then b. For a = 10, b = 20, c = 15 the estimate is 15, the distances are 5, 5
                // and 0, and c is taken.
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                break;
            }
            default:
                break;
            }
            // The sum wraps modulo 256, as the filter defines it: 250 + 10 gives 4.
            out[i] = static_cast<unsigned char>(in[i] + predictor);
        }
    }
    image.Channels = 1;
    image.Bitmap = depth == 1;
    image.MaxValue = depth == 1 ? 1 : 255;
    image.Samples = std::move(rows);
    return true;
}

// One and three channels get the short P5 or P6 header; other counts need P7, which names its
// depth. Samples are appended as they are, so values above 255 must already be two bytes, high
// byte first.
std::string PnmText(int width, int height, int channels, int maxValue, const std::string& samples)
{
    std::string header;
    if (channels == 1 || channels == 3) {
        header = std::string(channels == 1 ? "P5\n" : "P6\n") + std::to_string(width) + " " + std::to_string(height) +
                 "\n" + std::to_string(maxValue) + "\n";
    } else {
        header = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) + "\nDEPTH " +
                 std::to_string(channels) + "\nMAXVAL " + std::to_string(maxValue) + "\nTUPLTYPE " +
                 (channels == 2 ? "GRAYSCALE_ALPHA" : "RGB_ALPHA") + "\nENDHDR\n";
    }
    return header + samples;
}

namespace {

// The listing of one file by pdfimages.
std::vector<ListedImage> ListFile(const std::string& corpus, const std::string& file)
{
    std::vector<ListedImage> images;
    FILE* pipe = popen(("pdfimages -list " + Quote(file) + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return images;
    std::string output;
    char buffer[4096];
    // The pipe is drained before pclose, so a long listing cannot block the tool on a full pipe.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    pclose(pipe);
    std::istringstream lines(output);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        // The first two lines are the column titles and the rule under them.
        if (++lineNumber <= 2)
            continue;
        std::istringstream fields(line);
        ListedImage image;
        std::string color, comps, bpc, interp, object;
        // Extraction follows the column order, and the columns not kept go to throwaway strings. A
        // line with too few fields or a non-number in a numeric column is skipped.
        if (!(fields >> image.Page >> image.Number >> image.Type >> image.Width >> image.Height >> color >> comps >>
              bpc >> image.Encoding >> interp >> object))
            continue;
        image.File = std::filesystem::relative(file, corpus).string();
        image.Object = object == "[inline]" ? 0 : std::atoi(object.c_str());
        images.push_back(image);
    }
    return images;
}

// pdfimages over every corpus file, a few at a time.
std::vector<ListedImage> ListCorpus()
{
    const std::string corpus = CorpusDir();
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        if (entry.is_regular_file() && entry.path().extension() == ".pdf")
            files.push_back(entry.path().string());
    }
    // Directory iteration has no defined order; sorting makes the listing the same from run to
    // run.
    std::sort(files.begin(), files.end());
    // Sized before the threads start, with one slot for each file. Workers write to different
    // slots, so they need no lock, and the order of the files survives whichever worker finishes
    // first.
    std::vector<std::vector<ListedImage>> perFile(files.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&] {
            // The atomic increment hands each index to one worker; a worker stops when its index
            // is past the last file.
            for (std::size_t i; (i = next++) < files.size();)
                perFile[i] = ListFile(corpus, files[i]);
        });
    // The slots may be read once all workers have been joined.
    for (std::thread& worker : workers)
        worker.join();
    std::vector<ListedImage> images;
    for (const std::vector<ListedImage>& listed : perFile)
        images.insert(images.end(), listed.begin(), listed.end());
    return images;
}

} // namespace

const std::vector<ListedImage>& AllCorpusImages()
{
    // Initialising a local static runs the lambda once per process, and other threads that call
    // meanwhile wait for it.
    static const std::vector<ListedImage> images = [] {
        const std::string cache = FixtureDir("corpus") + "/images.tsv";
        const std::string manifest = CorpusDir() + "/manifest.tsv";
        std::vector<ListedImage> listed;
        std::ifstream in(cache);
        // The cache's time is asked for only after it has opened, since last_write_time throws for
        // a missing file.
        if (in && std::filesystem::last_write_time(cache) >= std::filesystem::last_write_time(manifest)) {
            ListedImage image;
            while (in >> image.File >> image.Page >> image.Number >> image.Type >> image.Width >> image.Height >>
                   image.Encoding >> image.Object)
                listed.push_back(image);
            // A cache that yields no entry is treated like a missing one and the listing is made
            // again.
            if (!listed.empty())
                return listed;
        }
        listed = ListCorpus();
        // Other test processes may read the cache meanwhile: it appears
        // whole or not at all.
        const std::string partial = cache + "." + std::to_string(::getpid());
        std::ofstream out(partial, std::ios::trunc);
        for (const ListedImage& image : listed)
            out << image.File << '\t' << image.Page << '\t' << image.Number << '\t' << image.Type << '\t' << image.Width
                << '\t' << image.Height << '\t' << image.Encoding << '\t' << image.Object << '\n';
        // Closing flushes the text to the file before the rename makes it visible under the
        // cache's name.
        out.close();
        std::error_code ignored;
        // A failed rename costs only the cache, because the list in memory is returned either way.
        std::filesystem::rename(partial, cache, ignored);
        return listed;
    }();
    return images;
}

// The match is exact, and the copies keep the order of the full list.
std::vector<ListedImage> CorpusImages(const std::string& encoding)
{
    std::vector<ListedImage> images;
    for (const ListedImage& image : AllCorpusImages()) {
        if (image.Encoding == encoding)
            images.push_back(image);
    }
    return images;
}

} // namespace Zorvane::Folian::COS::Filter::Testing
