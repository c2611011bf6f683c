#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/cos/File.h"
#include "folian/cos/testing/CpuTime.h"
#include "folian/dal/document/Document.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "folian/filters/corpus/CorpusFiles.h"
#include "quelm/Text.h"

// Every corpus file that qpdf reads without errors or warnings and without
// a password opens through the access-layer document with the page ids qpdf
// shows, in its order; every other file opens or fails cleanly. Each side runs in a
// child, ours judged by CPU time.

namespace Zorvane::Folian::DAL {
namespace {

namespace fs = std::filesystem;
using Testing::ChildEnd;
using Testing::ChildGroup;

fs::path WorkDir()
{
    fs::path dir = DAL_PAGES_WORK_DIR;
    fs::create_directories(dir);
    return dir;
}

std::string Flat(std::string name)
{
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    return name;
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int OpenAndList(const fs::path& file, const fs::path& output)
{
    std::ofstream out(output);
    try {
        Quelm::WString path;
        Quelm::U8ToU16(file.string(), path);
        // As the engine does: a standard handler with the caller's password,
        // empty here.
        Document document(std::make_shared<IO::File>(path), std::make_shared<COS::StandardSecurityHandler>(""),
                          DocumentSettings{});
        for (const auto& page : document.GetCore()->GetPages())
            out << page.GetObjID().Number << " " << page.GetObjID().Generation << "\n";
        return 0;
    } catch (const Quelm::Errors& errors) {
        // What the file layer refuses on purpose: PDF 1.8 and 2.0, AES-256.
        const std::string function = errors.empty() ? std::string() : errors.back().Function;
        const int line = errors.empty() ? 0 : errors.back().Line;
        const bool refusal =
            (function == "Zorvane::Folian::COS::Document::Document" && (line == 347 || line == 473)) ||
            (function == "Zorvane::Folian::COS::Document::GetVersionInt" && line == 3410) ||
            (function == "Zorvane::Folian::COS::StandardSecurityHandler::OnDocumentOpen" && line == 834);
        out << "error";
        for (const Quelm::Error& error : errors)
            out << " " << error.Code << " " << error.Function << " " << error.Line;
        out << "\n";
        return refusal ? 3 : 2;
    }
}

TEST(DalPagesCorpus, PageIdsAndOrderMatchQpdf)
{
    const fs::path corpus = COS::Testing::CorpusDir();
    const auto manifest = COS::Testing::ReadManifest(corpus);
    const fs::path work = WorkDir();
    std::vector<std::string> files;
    std::vector<bool> checkedOk;
    for (const std::string& file : COS::Testing::CorpusFiles(corpus)) {
        const auto row = manifest.find(file);
        // Encrypted files open with the empty password when qpdf needed none.
        if (row != manifest.end() && row->second.Encrypted && row->second.Password != "(none)")
            continue;
        files.push_back(file);
        checkedOk.push_back(row != manifest.end() && row->second.QpdfCheck == "ok");
    }
    ASSERT_GT(files.size(), 100u);
    const unsigned jobs = Testing::ChildJobs(3);

    // qpdf's page lists, as --show-pages gives them, from one helper over
    // libqpdf for each share of the files rather than a qpdf start per file;
    // a file counts as read cleanly when qpdf's check finds it ok and qpdf
    // lists its pages without an error or a warning (no repairs).
    std::vector<std::string> qpdfStatus(files.size()), qpdfPages(files.size());
    {
        ChildGroup group(Testing::CpuLimit(120));
        std::vector<std::vector<std::size_t>> shares(jobs);
        for (std::size_t i = 0; i < files.size(); ++i)
            shares[i % jobs].push_back(i);
        for (unsigned k = 0; k < jobs; ++k) {
            const fs::path dir = work / ("qpdf." + std::to_string(k));
            fs::remove_all(dir);
            std::vector<std::string> argv = {DAL_PIKEPDF_PYTHON, DAL_QPDF_PAGES, dir.string()};
            for (std::size_t i : shares[k])
                argv.push_back((corpus / files[i]).string());
            ASSERT_TRUE(group.Spawn(k, argv, {}, dir.string() + ".err"));
        }
        std::size_t tag = 0;
        ChildEnd end;
        while (group.Wait(tag, end)) {
            ASSERT_TRUE(end.Exited && end.Code == 0)
                << end.Describe() << Read(work / ("qpdf." + std::to_string(tag) + ".err"));
        }
        for (unsigned k = 0; k < jobs; ++k) {
            const fs::path dir = work / ("qpdf." + std::to_string(k));
            ASSERT_EQ(Read(dir / "done"), std::to_string(shares[k].size()) + "\n");
            for (std::size_t j = 0; j < shares[k].size(); ++j) {
                qpdfStatus[shares[k][j]] = Read(dir / (std::to_string(j) + ".status"));
                qpdfPages[shares[k][j]] = Read(dir / (std::to_string(j) + ".pages"));
            }
        }
    }

    std::size_t compared = 0, refusals = 0;
    ChildGroup group(Testing::CpuLimit(20));
    std::size_t next = 0;
    while (next < files.size() || group.Running() != 0) {
        while (next < files.size() && group.Running() < jobs) {
            const fs::path file = corpus / files[next];
            const fs::path out = work / (Flat(files[next]) + ".dal");
            group.Fork([file, out] { return OpenAndList(file, out); }, next);
            ++next;
        }
        std::size_t tag = 0;
        ChildEnd end;
        if (!group.Wait(tag, end))
            break;
        const std::string& file = files[tag];
        SCOPED_TRACE(file);
        // Ours opens or fails with an error code, never crashes or hangs.
        EXPECT_TRUE(end.Exited && end.Code >= 0 && end.Code <= 3) << end.Describe();
        if (end.Exited && end.Code == 3) {
            ++refusals;
            continue;
        }
        if (!checkedOk[tag] || qpdfStatus[tag] != "0\n")
            continue;
        const std::string& theirs = qpdfPages[tag];
        if (theirs.empty())
            continue;
        ++compared;
        EXPECT_EQ(end.Code, 0) << Read(work / (Flat(file) + ".dal"));
        EXPECT_EQ(Read(work / (Flat(file) + ".dal")), theirs);
    }
    EXPECT_GT(compared, 100u);
    std::printf("dal pages: %zu files, %zu compared with qpdf, %zu refusals\n", files.size(), compared,
                refusals);
}

} // namespace
} // namespace Zorvane::Folian::DAL
