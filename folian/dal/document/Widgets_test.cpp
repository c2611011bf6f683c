/*
 * Checks the access layer's widget lookup against an independent reader. A Python child process
 * writes a form PDF and a text listing of its widgets into the work folder; the test then opens
 * that PDF, builds the same kind of listing from EnumWidgets and compares the two as whole
 * strings. The child has to finish before either file is read. Where pikepdf is missing the test
 * is skipped instead of failed.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/structure/Dictionary_InteractiveForm_Field.h"
#include "folian/cos/File.h"
#include "folian/cos/testing/CpuTime.h"
#include "folian/dal/document/Document.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "quelm/Text.h"

// Widgets of form pages that pikepdf writes, against the Annots elements
// that pikepdf reads back as widgets.

namespace Zorvane::Folian::DAL {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DalWidgets, FormPagesMadeWithPikepdf)
{
    const fs::path dir = fs::path(DAL_FORMS_WORK_DIR);
    fs::create_directories(dir);
    {
        Testing::ChildGroup group(Testing::CpuLimit(30));
        ASSERT_TRUE(group.Spawn(0,
                                {DAL_PIKEPDF_PYTHON, std::string(PLOTMERE_SOURCE_DIR) +
                                                         "/folian/dal/document/testing/make_form_pages.py",
                                 dir.string()},
                                (dir / "make.out").string(), (dir / "make.err").string()));
        std::size_t tag = 0;
        Testing::ChildEnd end;
        ASSERT_TRUE(group.Wait(tag, end));
        // Only a missing module leads to a skip; another nonzero exit falls through to the
        // assertion below, which prints the script's error output.
        if (end.Exited && end.Code != 0 && Read(dir / "make.err").find("No module named 'pikepdf'") != std::string::npos)
            GTEST_SKIP() << "pikepdf is not installed";
        ASSERT_TRUE(end.Exited && end.Code == 0) << end.Describe() << "\n" << Read(dir / "make.err");
    }

    Quelm::WString path;
    Quelm::U8ToU16((dir / "form_pages.pdf").string(), path);
    const Document document(std::make_shared<IO::File>(path), std::make_shared<COS::StandardSecurityHandler>(""),
                            DocumentSettings{});
    Core& core = *document.GetCore();
    std::string ours;
    for (std::size_t i = 0; i < core.GetPages().size(); ++i) {
        ours += std::to_string(i + 1);
        // A page becomes its one-based number, then a tab and an object number per widget: widgets
        // 7 and 9 on page 1 give "1\t7\t9".
        for (const auto& widget : core.EnumWidgets(core.GetPages()[i]))
            ours += "\t" + std::to_string(widget.GetObjID().Number);
        ours += "\n";
    }
    const std::string theirs = Read(dir / "form_pages.tsv");
    EXPECT_EQ(ours, theirs);
    // The fixture holds what the test is about: both kinds of page.
    EXPECT_NE(theirs.find("1\t"), std::string::npos);
    // A page number directly followed by a line end is a page without widgets.
    EXPECT_NE(theirs.find("\n2\n"), std::string::npos);
}

} // namespace
} // namespace Zorvane::Folian::DAL
