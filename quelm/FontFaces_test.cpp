#include "quelm/FontFaces.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "quelm/testing/ScratchFolder.h"

namespace Zorvane::Quelm {

bool operator==(const FontFace& a, const FontFace& b)
{
    return std::tie(a.family, a.style, a.file, a.format, a.index, a.fullName, a.weight, a.italic) ==
           std::tie(b.family, b.style, b.file, b.format, b.index, b.fullName, b.weight, b.italic);
}

void PrintTo(const FontFace& face, std::ostream* out) { *out << face.file << ":" << face.index; }

namespace {

using Testing::ScratchFolder;

// Every kept listing equals a fresh one, face for face, on each of several
// threads at once, and a caller's changes to its copy stay its own.
TEST(FontFacesKept, EqualAFreshListingOnEveryThread)
{
    const std::vector<FontFace> fresh = ListFontFacesAfresh();
    ASSERT_FALSE(fresh.empty());
    const std::vector<std::string> freshFolders = ListFontFoldersAfresh();
    EXPECT_EQ(ListFontFolders(), freshFolders);
    std::vector<FontFace> first = ListFontFaces();
    EXPECT_EQ(first, fresh);
    first.clear();

    std::vector<std::vector<FontFace>> seen(4);
    std::vector<std::vector<std::string>> folders(seen.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            seen[i] = ListFontFaces();
            folders[i] = ListFontFolders();
        });
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], fresh) << "thread " << i;
        EXPECT_EQ(folders[i], freshFolders) << "thread " << i;
    }
    EXPECT_FALSE(freshFolders.empty());
}

// Sets a variable for one test and puts back what was there.
class SetVariable {
public:
    SetVariable(const char* name, const std::string& value) : name_(name)
    {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (old)
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~SetVariable()
    {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }
    SetVariable(const SetVariable&) = delete;
    SetVariable& operator=(const SetVariable&) = delete;

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

std::vector<std::string> FilesOf(const std::vector<FontFace>& faces)
{
    std::vector<std::string> files;
    for (const FontFace& face : faces)
        files.push_back(face.file);
    return files;
}

// Two installed TrueType files of the machine's own configuration, to copy
// into a configuration of the test's own under ".ttf" names.
std::vector<std::string> TwoFontFiles()
{
    std::vector<std::string> files;
    for (const FontFace& face : ListFontFacesAfresh())
        if (face.index == 0 && face.format == "TrueType" && IsFontFile(WString(face.file.begin(), face.file.end())) &&
            (files.empty() || files[0] != face.file) && files.size() < 2)
            files.push_back(face.file);
    return files;
}

// A configuration of one font folder in a scratch folder: the listing follows
// a font copied in once the folder's time moves past fontconfig's last check,
// and the folder listing follows the configuration chosen.
TEST(FontFacesKept, ASecondFontInTheFolderIsListed)
{
    const std::vector<std::string> sources = TwoFontFiles();
    ASSERT_EQ(sources.size(), 2u);
    ScratchFolder scratch;
    ASSERT_TRUE(scratch.Valid());
    const std::string fonts = scratch.Path("fonts");
    std::filesystem::create_directories(fonts);
    std::filesystem::create_directories(scratch.Path("cache"));
    std::filesystem::copy_file(sources[0], fonts + "/first.ttf");
    {
        std::ofstream conf(scratch.Path("fonts.conf"));
        conf << "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>" << fonts << "</dir>\n<cachedir>"
             << scratch.Path("cache") << "</cachedir>\n</fontconfig>\n";
    }
    SetVariable file("FONTCONFIG_FILE", scratch.Path("fonts.conf"));

    const std::vector<std::string> one = {fonts + "/first.ttf"};
    EXPECT_EQ(FilesOf(ListFontFaces()), one);
    EXPECT_EQ(ListFontFolders(), std::vector<std::string>{fonts});
    EXPECT_EQ(ListFontFoldersAfresh(), std::vector<std::string>{fonts});
    EXPECT_EQ(FilesOf(ListFontFaces()), one);
    const std::time_t listed = std::time(nullptr);

    // fontconfig compares whole seconds, and a folder time ahead of the
    // clock counts as no change.
    while (std::time(nullptr) <= listed)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::filesystem::copy_file(sources[1], fonts + "/second.ttf");
    ASSERT_EQ(::utimensat(AT_FDCWD, fonts.c_str(), nullptr, 0), 0);

    const std::vector<FontFace> after = ListFontFaces();
    EXPECT_EQ(after, ListFontFacesAfresh());
    const std::vector<std::string> files = FilesOf(after);
    EXPECT_EQ(files.size(), 2u);
    EXPECT_NE(std::find(files.begin(), files.end(), fonts + "/second.ttf"), files.end());
}

} // namespace
} // namespace Zorvane::Quelm
