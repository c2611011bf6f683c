#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "quelm/Types.h"
#include "vexel/core/document/Document.h"
#include "vexel/drawing/base/Draw.h"
#include "vexel/tokens/records/PageRecords.h"

namespace Zorvane::Vexel::Testing {

// What one page's drawer leaves in its tokenizer, as tools/page_script.py
// writes it from a real PDF (its header says the format).
struct PageScript {
    struct FontRecord {
        int id = 0;
        double size = 0;
        std::uint32_t rgb = 0;
        int flags = 0; // 1 bold, 2 italic
        Quelm::WString name;
    };
    struct Text {
        std::int32_t order = 0;
        double left = 0, top = 0, right = 0, bottom = 0, baseline = 0;
        std::int32_t rotation = 0;
        Quelm::WString units;
        std::vector<int> fonts;
        std::vector<double> xs;
    };

    std::uint32_t number = 1;
    double width = 612, height = 792;
    std::vector<FontRecord> fonts; // every font of the file so far
    std::vector<Text> texts;
    std::vector<Shape> shapes; // oldest first
    // A "fail CODE" record: drawing the page raises CODE ("std" a standard
    // exception, "other" anything else).
    std::string fail;
};

// The pages of a script text. A record it cannot read raises
// "Vexel::wrongFormat" (Data1 the line number).
std::vector<PageScript> ReadPageScripts(const std::string& text);
std::vector<PageScript> ReadPageScriptFile(const std::string& path);

class ScriptedDocument;

// A page whose drawer feeds a real tokenizer from its script: the glyphs
// of its texts through the drawer base's character list in the collect
// walk, its shapes into the shape list in the second pass.
class ScriptedPage : public Page {
public:
    ScriptedPage(ScriptedDocument* document, std::uint32_t number, PageScript script);

    std::shared_ptr<Vexel::Draw> CreateDraw() override;
    std::shared_ptr<TrivialDrawer> CreateTrivialDrawer(bool, bool, TrivialDrawer::Sink*) override { return nullptr; }
    Quelm::Size<Space> GetSize(bool) const override { return {script_.width, script_.height}; }
    Quelm::Size<UnrotatedSpace> GetUnrotatedSize() const override { return {script_.width, script_.height}; }
    Quelm::Size<OriginalSpace> GetOriginalSize() const override { return {script_.width, script_.height}; }
    Bitmap& Render(Bitmap& bitmap, const Quelm::Box<Space>&, double&, int, bool, Quelm::ProgressReporter*) override
    {
        return bitmap;
    }

    const PageScript& GetScript() const { return script_; }
    // How often its collect walk ran, and on which thread last.
    std::atomic<int> collectWalks{0};
    std::atomic<bool> drawnOffThread{false};

private:
    PageScript script_;
};

class ScriptedDocument : public Document {
public:
    ScriptedDocument(const Options& options, std::vector<PageScript> scripts);
    ScriptedPage& GetScriptedPage(std::uint32_t number) const
    {
        return static_cast<ScriptedPage&>(*pages_.at(number - 1));
    }
    // The thread that made the document: drawing elsewhere marks the page.
    const std::thread::id owner = std::this_thread::get_id();
};

} // namespace Zorvane::Vexel::Testing
