/*
 * Records conversion requests and writes small numbered text files in place of drawings, so that
 * tests can check what reached the conversion step. Install hands Convert to the engine. Each run
 * stores its call and copies the settings under gLock, then raises or writes its pages without the
 * lock. The setters therefore act on runs that start after them, while gRunning is atomic and can
 * be polled during a run.
 */
#include "tarsk/testing/ConversionDouble.h"

#include <chrono>
#include <thread>

#include "quelm/Errors.h"
#include "quelm/Files.h"
#include "quelm/Format.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/document/Document.h"
#include "vexel/core/document/Seams.h"
#include "vexel/options/Options.h"

namespace Zorvane::Tarsk::Testing {
namespace {

std::mutex gLock;
std::string gRaise;
int gDelay = 0;
std::vector<ConversionDouble::Call> gCalls;
std::atomic<int> gRunning{0};

// Pads the position with zeros to the digit count of the total, so that names sort in page order:
// position 3 of 12 with delimiter "_" turns "a.dxf" into "a_03.dxf". The position is the place in
// the list of pages to convert, not the page's own number.
Quelm::WString PagePath(const Quelm::WString& path, std::size_t position, std::size_t count,
                        const Quelm::WString& delimiter)
{
    if (count == 1)
        return path;
    const Quelm::WString folder = Quelm::GetParentDirPath(path);
    const Quelm::WString stem = Quelm::GetFileDirStemName(path);
    const Quelm::WString ext = Quelm::GetFileDirExt(path);
    Quelm::WString number = ToWString(static_cast<unsigned long long>(position));
    const std::size_t width = ToWString(static_cast<unsigned long long>(count)).size();
    while (number.size() < width)
        number.insert(number.begin(), u'0');
    return folder + stem + delimiter + number + ext;
}

void Convert(const Vexel::DocInfo&, const std::vector<Vexel::PageToConvert>& pages, const Vexel::Options& options,
             int kind, const Quelm::WString& path, std::string&, std::vector<Quelm::WString>& results)
{
    // The destructor lowers the count, so a run that ends by an exception is no longer counted
    // either.
    struct Running {
        Running() { ++gRunning; }
        ~Running() { --gRunning; }
    } running;
    std::string raise;
    int delay = 0;
    {
        // Held only to record and copy: GetCalls and the setters need not wait out the page
        // delays.
        const std::lock_guard<std::mutex> guard(gLock);
        ConversionDouble::Call call{kind, path, {}, {}, {}, {}};
        for (const auto& page : pages) {
            call.pages.push_back(page.page->GetNumber());
            call.regionCounts.push_back(page.regions.size());
            call.regionWidths.push_back(page.regions.empty() ? 0 : page.regions[0].Width());
            call.regionHeights.push_back(page.regions.empty() ? 0 : page.regions[0].Height());
        }
        gCalls.push_back(std::move(call));
        raise = gRaise;
        delay = gDelay;
    }
    // The call is already recorded here, so a run told to raise still shows up in GetCalls, with
    // no file written.
    if (!raise.empty())
        Quelm::Raise(Quelm::ErrorData(raise), "Zorvane::Vexel::QuirelDocument::QuirelDocument", 1);
    try {
        for (std::size_t i = 0; i < pages.size(); ++i) {
            // Steps of 5 round the delay up: 12 gives three sleeps, at least 15 ms, and 0 gives
            // none.
            for (int slept = 0; slept < delay; slept += 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const Quelm::WString file = PagePath(path, i + 1, pages.size(), options.GetMultOutputFileNameDelim());
            // Raises before this path joins results, so the cleanup below removes the earlier
            // pages but not the file that was already there.
            if (Quelm::FileDirExists(file))
                Vexel::Raise(Vexel::fileCreate, "Zorvane::Vexel::QuirelDocument::QuirelDocument", 2, file);
            Quelm::FileWriteContent(file, "page " + std::to_string(pages[i].page->GetNumber()) + " kind " +
                                              std::to_string(kind) + "\n");
            results.push_back(file);
        }
    } catch (...) {
        // A failed conversion leaves nothing behind.
        for (const auto& written : results)
            Quelm::FileRemove(written);
        results.clear();
        throw;
    }
}

} // namespace

void ConversionDouble::Install()
{
    const std::lock_guard<std::mutex> guard(gLock);
    gRaise.clear();
    gDelay = 0;
    gCalls.clear();
    Vexel::InstallConversion(&Convert);
}

void ConversionDouble::SetRaise(const std::string& codeName)
{
    const std::lock_guard<std::mutex> guard(gLock);
    gRaise = codeName;
}

void ConversionDouble::SetDelayPerPage(int milliseconds)
{
    const std::lock_guard<std::mutex> guard(gLock);
    gDelay = milliseconds;
}

std::vector<ConversionDouble::Call> ConversionDouble::GetCalls()
{
    const std::lock_guard<std::mutex> guard(gLock);
    return gCalls;
}

int ConversionDouble::GetRunning() { return gRunning.load(); }

} // namespace Zorvane::Tarsk::Testing
