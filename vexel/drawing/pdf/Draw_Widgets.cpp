#include <algorithm>

#include "quelm/Text.h"
#include "vexel/core/pdf/Page.h"
#include "vexel/drawing/pdf/AnnotationReader.h"
#include "vexel/drawing/pdf/Draw.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel::PDF {

void Draw::CollectLinkAreas()
{
    Tokenizer& tokenizer = Tok();
    const bool pageSwitch = tokenizer.GetSwitches().IsSet(ConversionSwitches::kPageRotation);
    const auto matrix = page_->GetDefaultMatrix(pageSwitch);
    for (const LinkAnnotation& link : ReadLinkAnnotations(*core_, page_->GetPageADP())) {
        if (link.uri.empty() || !link.hasRect)
            continue;
        // Undecodable bytes become "?", as in font names.
        const Quelm::WString target = Quelm::StrToWStr(link.uri, u'?');
        for (const auto& q : link.quads) {
            double box[4] = {q[0], q[1], q[0], q[1]};
            for (int i = 2; i < 8; i += 2) {
                box[0] = std::min(box[0], q[i]);
                box[1] = std::min(box[1], q[i + 1]);
                box[2] = std::max(box[2], q[i]);
                box[3] = std::max(box[3], q[i + 1]);
            }
            const auto& r = link.rect;
            if (!(r[0] <= box[0] && r[1] <= box[1] && box[2] <= r[2] && box[3] <= r[3]))
                std::copy(r.begin(), r.end(), box);
            const auto area = matrix.Transform(
                Quelm::Box<Folian::UserSpace>::FromPoints({box[0], box[1]}, {box[2], box[3]}));
            tokenizer.linkAreas.push_back(LinkArea{area.x1, area.y1, area.x2, area.y2, target});
        }
    }
}

} // namespace Zorvane::Vexel::PDF
