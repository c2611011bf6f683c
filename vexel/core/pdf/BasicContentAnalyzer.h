#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "folian/dal/document/RawContent.h"
#include "vexel/core/document/ContentInfo.h"
#include "vexel/core/pdf/MCStack.h"
#include "vexel/core/pdf/Page.h"

namespace Zorvane::Folian::ADP {
class Stream_XObject_Form;
}
namespace Zorvane::Folian::DAL {
class Content;
}

namespace Zorvane::Vexel {
class Options;
}

namespace Zorvane::Vexel::PDF {

using FormHandle = Folian::ADP::SwapablePtr<Folian::ADP::Stream_XObject_Form>;

// What a page draws, found without drawing: text, images, vector
// graphics, patterns or shadings in the resources, form fields. The walk
// stops once text, images and vector graphics are all found. Content in a
// "Vexel::DoNotConvert" section does not count. Runs under the document
// lock.
class BasicContentAnalyzer : public Folian::DAL::RawConsumer, public ContentInfo {
public:
    // A null core raises "Vexel::wrongParam".
    BasicContentAnalyzer(std::shared_ptr<Folian::DAL::Core> core, const Options& options);
    ~BasicContentAnalyzer() override;
    BasicContentAnalyzer(const BasicContentAnalyzer&) = delete;
    BasicContentAnalyzer& operator=(const BasicContentAnalyzer&) = delete;

    // The page's byte, from the resources the page uses (its own or
    // inherited; none when there are none) and its content: the parsed
    // content when the core has it cached, else the raw operators. Forms
    // drawn with Do are analysed once per page each; a form drawn inside
    // itself is passed over; forms nested deeper than Limits::formNesting
    // raise "Vexel::notEnoughResources". A malformed raw operator counts as
    // absent.
    ContentInfo Analyze(const PageHandle& page, const WidgetList& widgets);
    // A form without Resources uses those of the content that draws it
    // (inherited), as the drawers do.
    ContentInfo AnalyzeForm(const FormHandle& form, const ResourcesHandle& inherited = {});
    // Bit 4 from the current resources: patterns, shadings or a Pattern
    // colour space.
    void ScanResources();
    void OpByOp(const std::shared_ptr<Folian::DAL::Content>& content);
    bool Consume(const Folian::DAL::RawOperator& op) override;
    // Operands only where they can change the byte: Do, BMC, Tr, and the
    // text operators while text is still to be found.
    bool WantsOperands(std::string_view keyword) override;
    // What the raw walk passes: the operators that can still change the
    // byte, marked content and Do always, painting and clipping until
    // vector graphics are found, Tr and the text operators until text is.
    // Kept up to date as the walk goes.
    virtual const Folian::DAL::KeywordFilter* SkimFilter();

private:
    // The forms of one page: the bytes found and the path being walked.
    struct Forms {
        // By form, and by the resources it inherited when it has none.
        std::map<std::pair<const void*, const void*>, std::uint8_t> done;
        std::vector<const void*> path;
    };

    BasicContentAnalyzer(std::shared_ptr<Folian::DAL::Core> core, bool convertInvisibleText, Forms* forms);

    bool AllFound() const;
    void Paint();
    bool CountsText() const;
    void ShowText(const std::string& bytes);
    void Image();
    void DrawXObject(const std::string& name);
    void RunContent(const FormHandle* form, const PageHandle* page);
    void UpdateFilter();

    std::shared_ptr<Folian::DAL::Core> core_;
    ResourcesHandle resources_;
    bool clipPending_ = false;
    int renderMode_ = 0;
    bool convertInvisibleText_ = false;
    MCStack mcStack_;
    Folian::DAL::KeywordFilter filter_;
    // The bits still to find that filter_ was made for.
    std::uint8_t filterFor_ = 0xFF;
    Forms ownForms_;
    Forms* forms_;
};

} // namespace Zorvane::Vexel::PDF
