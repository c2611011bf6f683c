#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// The inputs the benchmarks of bench_filters share; PLOTMERE_SOURCE_DIR and
// PLOTMERE_BINARY_DIR come from that executable's build.
namespace Zorvane::Folian::COS::Filter::Testing {

inline std::string Quote(const std::string& text) { return "'" + text + "'"; }

// The whole file; false only when it cannot be opened.
inline bool ReadFile(const std::string& path, std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bytes.clear();
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, n);
    std::fclose(file);
    return true;
}

inline bool WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// $PLOTMERE_BENCH_DIR, else <build>/bench; created when missing.
inline std::filesystem::path BenchDir()
{
    const char* env = std::getenv("PLOTMERE_BENCH_DIR");
    const std::filesystem::path dir =
        env ? std::filesystem::path(env) : std::filesystem::path(PLOTMERE_BINARY_DIR) / "bench";
    std::filesystem::create_directories(dir);
    return dir;
}

// images.pdf of the folder, made by ../shared/bench/make_bench_pdfs.py when
// missing; `run` runs the command (each benchmark keeps its own quieting)
// and answers whether it succeeded. False when the file is still missing.
inline bool EnsureImagesPdf(const std::filesystem::path& dir, bool (*run)(const std::string& command))
{
    const std::filesystem::path pdf = dir / "images.pdf";
    if (std::filesystem::exists(pdf))
        return true;
    const std::filesystem::path make = std::filesystem::path(PLOTMERE_SOURCE_DIR) / ".." / "shared" / "bench" /
                                       "make_bench_pdfs.py";
    return run("/usr/bin/python3 " + Quote(make.lexically_normal().string()) + " " + Quote(dir.string()) +
               " --only images") &&
           std::filesystem::exists(pdf);
}

} // namespace Zorvane::Folian::COS::Filter::Testing
