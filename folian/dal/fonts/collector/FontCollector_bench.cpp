// The installed-font collector's construction beside fc-scan of the same
// font folders, run by hand:
//
//     cmake --build build --target bench_font_collector && build/bin/bench_font_collector
//
// Figures, CPU milliseconds per construction (g++ 12 -O2, one core of a
// shared 8-core machine under a load of 21 to 25; fontconfig's 2 folders,
// 140 faces; the key gives 158 faces with the aliases, the walk reads 128
// .ttf/.otf/.pfb/.t1 files):
//   key path (registry stand-in over fontconfig, a fresh tree each time)    26 ms
//   folder walk (every font file read whole and opened with FreeType)      134 ms
//   fc-scan of the same folders (child process, user + system)             790 ms
// Again under a load of 25 to 30 (a test suite beside it): key path 22 ms,
// folder walk 177 ms, fc-scan 1282 ms, walk / fc-scan 0.14.
// The key path reads no font file: fontconfig's cache answers the listing.
// The walk, which opens every file as fc-scan does, takes 0.17 of fc-scan's
// time; fc-scan also computes charsets and language coverage.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <cstdio>
#include <string>
#include <vector>

#include "folian/adp/core/Module.h"
#include "folian/dal/fonts/collector/FontCollector.h"
#include "quelm/FontFaces.h"
#include "quelm/RegistryTree.h"
#include "quelm/Text.h"

extern char** environ;

namespace {

using namespace Zorvane;
using Folian::DAL::Helpers::FontCollector;

double CpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// CPU time of one fc-scan child, from wait4.
double FcScanMilliseconds(const std::vector<std::string>& folders)
{
    std::vector<char*> argv;
    std::string program = "fc-scan";
    std::string format = "--format=%{file}\\n";
    argv.push_back(program.data());
    argv.push_back(format.data());
    std::vector<std::string> copies = folders;
    for (std::string& folder : copies)
        argv.push_back(folder.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    if (posix_spawnp(&child, "fc-scan", &actions, nullptr, argv.data(), environ) != 0)
        return -1;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3 +
           usage.ru_stime.tv_usec / 1e3;
}

} // namespace

int main()
{
    Quelm::WString libDir;
    Quelm::U8ToU16(PLOTMERE_LIB_DIR, libDir);
    if (Folian::ADP::Initialize({libDir}, u"").HasErrors()) {
        std::fprintf(stderr, "cannot initialise\n");
        return 1;
    }
    const std::vector<std::string> folders = Quelm::ListFontFolders();
    const FontCollector::Sources sources = FontCollector::Sources::OfThisMachine();
    constexpr int kRounds = 5;

    std::size_t faces = 0;
    double start = CpuMilliseconds();
    for (int i = 0; i < kRounds; ++i) {
        Quelm::ScopedRegistryTree tree(Quelm::RegistryTree::CreateMachineTree());
        faces = FontCollector(sources).GetFaces().size();
    }
    const double keyPath = (CpuMilliseconds() - start) / kRounds;

    // An installed-fonts key without values sends the collector to the
    // folders.
    auto empty = std::make_shared<Quelm::RegistryTree>();
    empty->AddKey(Quelm::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
    std::size_t walked = 0;
    start = CpuMilliseconds();
    for (int i = 0; i < kRounds; ++i) {
        Quelm::ScopedRegistryTree tree(empty);
        walked = FontCollector(sources).GetFaces().size();
    }
    const double walk = (CpuMilliseconds() - start) / kRounds;

    double scan = 0;
    for (int i = 0; i < kRounds; ++i)
        scan += FcScanMilliseconds(folders) / kRounds;

    std::printf("folders %zu; faces: key path %zu, folder walk %zu\n", folders.size(), faces, walked);
    std::printf("key path      %8.1f ms CPU\n", keyPath);
    std::printf("folder walk   %8.1f ms CPU\n", walk);
    std::printf("fc-scan       %8.1f ms CPU   (walk / fc-scan %.2f)\n", scan, walk / scan);
    Folian::ADP::UnInitialize();
    return 0;
}
