// The content reader's matrix stamps against what `mutool trace` paints
// (fixture step folian_adp_trace_oracle): every page of every file that
// qpdf checks as ok or with warnings, the content parsed through the reader, each stamp recomposed and
// premultiplied by the page's base transform as mutool builds it: each
// painting event equals a stamp in order, and each painting stamp is
// painted by some event.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/content/ContentStream.h"
#include "folian/adp/content/ImageOperators.h"
#include "folian/adp/corpus/ContentPages.h"
#include "folian/cos/StringBuffer.h"
#include "folian/filters/corpus/CorpusFiles.h"

namespace Zorvane::Folian::ADP::Content {
namespace {

using namespace Testing;

struct Event {
    int depth = 0;
    std::string tag;
    bool painting = false; // carries a transform
    Matrix6 m{};
};

struct TracePage {
    bool ended = false, boxed = false, tiling = false, type3 = false;
    int rotate = 0, annots = 0;
    double bounds[4]{}, media[4]{}, crop[4]{};
    std::map<std::string, Matrix6> forms; // by the hex of the name's bytes
    std::vector<Event> events;
};

// One .tr file of the fixture, by page number from 1.
std::map<int, TracePage> ReadTrace(const std::string& path)
{
    std::map<int, TracePage> pages;
    std::istringstream in(ReadFile(path));
    TracePage* page = nullptr;
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string first;
        f >> first;
        if (first == "page") {
            int number = 0;
            f >> number;
            page = &pages[number];
            f >> page->bounds[0] >> page->bounds[1] >> page->bounds[2] >> page->bounds[3];
        } else if (!page) {
            continue;
        } else if (first == "box") {
            page->boxed = static_cast<bool>(f >> page->rotate >> page->media[0] >> page->media[1] >> page->media[2] >>
                                            page->media[3] >> page->crop[0] >> page->crop[1] >> page->crop[2] >>
                                            page->crop[3]);
        } else if (first == "type3") {
            page->type3 = true;
        } else if (first == "end") {
            page->ended = true;
        } else if (first == "annots") {
            f >> page->annots;
        } else if (first == "tiling") {
            page->tiling = true;
        } else if (first == "form") {
            std::string name;
            Matrix6 m{};
            f >> name >> m[0] >> m[1] >> m[2] >> m[3] >> m[4] >> m[5];
            page->forms[name] = m;
        } else {
            Event e;
            e.depth = std::atoi(first.c_str());
            f >> e.tag;
            e.painting = static_cast<bool>(f >> e.m[0] >> e.m[1] >> e.m[2] >> e.m[3] >> e.m[4] >> e.m[5]);
            page->events.push_back(e);
        }
    }
    return pages;
}

// From content space to mutool's device space: the media box clipped by
// the crop box, y flipped, /Rotate snapped to a right angle and turned
// clockwise, the box's corner moved to the origin.
std::array<double, 4> VisibleBox(const TracePage& p)
{
    std::array<double, 4> box = {std::min(p.media[0], p.media[2]), std::min(p.media[1], p.media[3]),
                     std::max(p.media[0], p.media[2]), std::max(p.media[1], p.media[3])};
    const double crop[4] = {std::min(p.crop[0], p.crop[2]), std::min(p.crop[1], p.crop[3]),
                            std::max(p.crop[0], p.crop[2]), std::max(p.crop[1], p.crop[3])};
    if (crop[2] > crop[0] && crop[3] > crop[1]) {
        box[0] = std::max(box[0], crop[0]);
        box[1] = std::max(box[1], crop[1]);
        box[2] = std::min(box[2], crop[2]);
        box[3] = std::min(box[3], crop[3]);
    }
    return box;
}

Matrix6 BaseTransform(const TracePage& p)
{
    const std::array<double, 4> box = VisibleBox(p);
    int rotate = p.rotate;
    if (rotate < 0)
        rotate = 360 - (-rotate) % 360;
    rotate %= 360;
    rotate = 90 * ((rotate + 45) / 90) % 360;
    const Matrix6 turn = rotate == 90    ? Matrix6{0, -1, 1, 0, 0, 0}
                         : rotate == 180 ? Matrix6{-1, 0, 0, -1, 0, 0}
                         : rotate == 270 ? Matrix6{0, 1, -1, 0, 0, 0}
                                         : Matrix6{1, 0, 0, 1, 0, 0};
    Matrix6 base = Times(turn, Matrix6{1, 0, 0, -1, 0, 0});
    double minX = HUGE_VAL, minY = HUGE_VAL;
    for (const double x : {box[0], box[2]})
        for (const double y : {box[1], box[3]}) {
            minX = std::min(minX, base[0] * x + base[2] * y);
            minY = std::min(minY, base[1] * x + base[3] * y);
        }
    base[4] = -minX;
    base[5] = -minY;
    return base;
}

// The visible box through the base transform, as x0 y0 x1 y1 (the last two
// places 0), to hold against mutool's page bounds.
Matrix6 VisibleBounds(const TracePage& p, const Matrix6& base)
{
    const std::array<double, 4> box = VisibleBox(p);
    Matrix6 out{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL, 0, 0};
    for (const double x : {box[0], box[2]})
        for (const double y : {box[1], box[3]}) {
            const double u = base[0] * x + base[2] * y + base[4], w = base[1] * x + base[3] * y + base[5];
            out[0] = std::min(out[0], u);
            out[1] = std::min(out[1], w);
            out[2] = std::max(out[2], u);
            out[3] = std::max(out[3], w);
        }
    return out;
}

// mutool computes in single precision and prints each float exactly: the
// 2x2 part to 1e-6 of its largest entry, the translation to 1e-6 of the
// largest coordinate it was made from (the page's box takes part).
struct Tolerance {
    double boxScale = 1;

    double Deviation(const Matrix6& ours, const Matrix6& theirs) const
    {
        const double linear =
            std::max({1.0, std::fabs(ours[0]), std::fabs(ours[1]), std::fabs(ours[2]), std::fabs(ours[3])});
        const double shift = std::max({linear, boxScale, std::fabs(ours[4]), std::fabs(ours[5])});
        double worst = 0;
        for (int i = 0; i < 6; ++i) {
            const double d = std::fabs(ours[i] - theirs[i]) / (i < 4 ? linear : shift);
            worst = std::isnan(d) ? HUGE_VAL : std::max(worst, d);
        }
        return worst;
    }
    bool Close(const Matrix6& ours, const Matrix6& theirs) const { return Deviation(ours, theirs) <= 1e-6; }
};

struct Stamp {
    int type = 0;
    Matrix6 m{};       // the stamp in device space
    Matrix6 image{};   // the same for an image, whose space mutool runs top down
    std::string form;  // for Do: the hex of the XObject name
};

enum class Kind { Path, Text, Image, None };

Kind KindOf(const std::string& tag)
{
    static const std::set<std::string> paths{"fill_path", "stroke_path", "clip_path", "clip_stroke_path"};
    static const std::set<std::string> texts{"fill_text",  "stroke_text",      "clip_text",
                                             "ignore_text", "clip_stroke_text"};
    static const std::set<std::string> images{"fill_image", "fill_image_mask", "clip_image_mask"};
    return paths.count(tag) ? Kind::Path : texts.count(tag) ? Kind::Text : images.count(tag) ? Kind::Image : Kind::None;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

struct Verdict {
    std::string failure; // empty when every event is accounted for
    int matched = 0, formBlocks = 0, nested = 0, annotationBlocks = 0, patternCells = 0, glyphEvents = 0;
    double worst = 0;
};

// Walks mutool's events in order against the stamps in order. Each
// painting event must equal a stamp at or after the last one matched (one
// stamp may paint several events: fill and stroke, fill and clip, and text
// runs mutool joins); stamps may paint nothing (n without W, empty text).
// What mutool paints from inside other content is taken out by its
// nesting: the events under a form's bounding-box clip (the clip carries
// the form's Matrix times the Do's stamp), under a tile, in a soft mask's
// own content, under the clip of a pattern fill whose cells mutool draws
// in place, and the annotation appearances after the page's content, each
// under its own clip at the end.
Verdict Match(const TracePage& page, const std::vector<Stamp>& stamps, const Tolerance& tolerance)
{
    Verdict v;
    std::size_t j = 0;
    int skipDepth = -1;
    int tailDepth = -1; // set once the annotation appearances begin
    struct Open {
        int depth;
        int type;
        Matrix6 m;
    };
    std::vector<Open> clips; // clips matched to path-painting stamps, innermost last
    auto skip = [&](int depth) { skipDepth = depth; };
    int maskDepth = -1; // inside a soft mask's own content
    for (std::size_t i = 0; i < page.events.size(); ++i) {
        const Event& e = page.events[i];
        if (maskDepth >= 0) {
            if (e.tag == "end_clip_mask" && e.depth == maskDepth)
                maskDepth = -1;
            else
                ++v.nested;
            continue;
        }
        if (skipDepth >= 0) {
            if (e.depth > skipDepth) {
                ++v.nested;
                continue;
            }
            skipDepth = -1;
        }
        while (!clips.empty() && clips.back().depth >= e.depth)
            clips.pop_back();
        if (e.tag == "tile") {
            skip(e.depth);
            continue;
        }
        if (e.tag == "clip_mask") {
            maskDepth = e.depth;
            continue;
        }
        const Kind kind = KindOf(e.tag);
        if (!e.painting || kind == Kind::None)
            continue; // pop_clip, group; sh has no stamp
        if (tailDepth >= 0) {
            if (e.depth <= tailDepth && e.tag == "clip_path" && ++v.annotationBlocks <= page.annots) {
                skip(e.depth);
                continue;
            }
            v.failure = e.tag + " after the annotation appearances began";
            return v;
        }
        std::size_t k = j;
        for (; k < stamps.size(); ++k) {
            const Stamp& s = stamps[k];
            const bool path = s.type >= kS && s.type <= kn;
            const bool text = s.type == kTJ;
            const bool image = s.type == kBI_ID_EI || s.type == kDo;
            if (kind == Kind::Path && path && tolerance.Close(s.m, e.m))
                break;
            if (kind == Kind::Text && text && tolerance.Close(s.m, e.m))
                break;
            if (kind == Kind::Image && image && tolerance.Close(s.image, e.m))
                break;
            if (e.tag == "clip_path" && s.type == kDo) {
                const auto form = page.forms.find(s.form);
                if (form != page.forms.end() && tolerance.Close(Times(form->second, s.m), e.m))
                    break;
            }
        }
        if (k < stamps.size()) {
            const Stamp& s = stamps[k];
            const Matrix6& ours = kind == Kind::Image ? s.image
                                  : s.type == kDo    ? Times(page.forms.at(s.form), s.m)
                                                     : s.m;
            v.worst = std::max(v.worst, tolerance.Deviation(ours, e.m));
            ++v.matched;
            j = k;
            if (s.type == kDo && e.tag == "clip_path") {
                ++v.formBlocks;
                skip(e.depth);
            } else if (e.tag == "clip_path") {
                clips.push_back({e.depth, s.type, e.m});
            }
            continue;
        }
        // A form's clip that equalled an earlier clipping path: the form
        // is a later Do's, and this event is the form's.
        if (!clips.empty()) {
            std::size_t k = j;
            for (; k < stamps.size(); ++k) {
                const auto form = stamps[k].type == kDo ? page.forms.find(stamps[k].form) : page.forms.end();
                if (form != page.forms.end() && tolerance.Close(Times(form->second, stamps[k].m), clips.back().m))
                    break;
            }
            if (k < stamps.size()) {
                j = k;
                    ++v.formBlocks;
                skip(clips.back().depth);
                clips.pop_back();
                continue;
            }
        }
        // A pattern fill: mutool clips to the path and, when the area
        // needs no more than one cell each way, draws the cells in place.
        if (page.tiling && !clips.empty() && clips.back().type != kn) {
            ++v.patternCells;
            skip(clips.back().depth);
            clips.pop_back();
            continue;
        }
        // Type 3 glyphs that mutool cannot cache run their procedures in
        // place, before the text they belong to, which then follows as an
        // event of its own.
        if (page.type3) {
            std::size_t t = i + 1;
            auto isText = [&](const Event& x) {
                if (KindOf(x.tag) != Kind::Text)
                    return false;
                for (std::size_t k = j; k < stamps.size(); ++k)
                    if (stamps[k].type == kTJ && tolerance.Close(stamps[k].m, x.m))
                        return true;
                return false;
            };
            while (t < page.events.size() && !isText(page.events[t]))
                ++t;
            if (t < page.events.size()) {
                v.glyphEvents += static_cast<int>(t - i);
                i = t - 1;
                continue;
            }
        }
        if (e.tag == "clip_path" && page.annots > 0) {
            tailDepth = e.depth;
            ++v.annotationBlocks;
            skip(e.depth);
            continue;
        }
        std::ostringstream m;
        m.precision(9);
        m << e.tag << " at depth " << e.depth << " [" << e.m[0] << ' ' << e.m[1] << ' ' << e.m[2] << ' ' << e.m[3]
          << ' ' << e.m[4] << ' ' << e.m[5] << "] matches no stamp from " << j << " of " << stamps.size();
        if (j < stamps.size())
            m << " (next stamp type " << stamps[j].type << " [" << stamps[j].m[0] << ' ' << stamps[j].m[1] << ' '
              << stamps[j].m[2] << ' ' << stamps[j].m[3] << ' ' << stamps[j].m[4] << ' ' << stamps[j].m[5] << "])";
        v.failure = m.str();
        return v;
    }
    return v;
}

// The other way round: every stamp of a painting operator other than n
// (which paints only a clip) equals some event of its kind on the page.
// mutool joins the text runs of one text object, and equal stamps paint
// alike, so each distinct stamp is looked for anywhere on the page.
std::string Unpainted(const TracePage& page, const std::vector<Stamp>& stamps, const Tolerance& tolerance)
{
    std::set<std::pair<int, Matrix6>> seen;
    for (const Stamp& s : stamps) {
        if (s.type == kn || !seen.insert({s.type, s.m}).second)
            continue;
        bool painted = false;
        for (const Event& e : page.events) {
            if (!e.painting)
                continue;
            const Kind kind = KindOf(e.tag);
            if (s.type == kTJ ? kind == Kind::Text && tolerance.Close(s.m, e.m)
                : s.type == kBI_ID_EI || s.type == kDo
                    ? (kind == Kind::Image && tolerance.Close(s.image, e.m)) ||
                          (e.tag == "clip_path" && s.type == kDo && page.forms.count(s.form) &&
                           tolerance.Close(Times(page.forms.at(s.form), s.m), e.m))
                    : kind == Kind::Path && tolerance.Close(s.m, e.m)) {
                painted = true;
                break;
            }
        }
        if (!painted) {
            std::ostringstream m;
            m.precision(9);
            m << "no event paints the stamp of type " << s.type << " [" << s.m[0] << ' ' << s.m[1] << ' ' << s.m[2]
              << ' ' << s.m[3] << ' ' << s.m[4] << ' ' << s.m[5] << "]";
            return m.str();
        }
    }
    return {};
}

std::set<std::string> QpdfOkFiles()
{
    std::set<std::string> files;
    std::istringstream in(ReadFile((COS::Testing::CorpusDir() / "manifest.tsv").string()));
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = Fields(line);
        if (f.size() >= 5 && (f[4] == "ok" || f[4] == "warnings"))
            files.insert(f[0]);
    }
    return files;
}

// The files of which mutool trace gives no complete page, with what mutool
// says; each of their pages is left out.
const std::map<std::string, const char*> kUntraced{
    {"pdfjs/ContentStreamCycleType3insideType3.pdf", "a Type 3 glyph draws its own font, exception stack overflow"},
    {"qpdf/object-stream-self-ref.pdf", "an object stream that holds itself, then a recursive Type 3 font"},
    {"pdfjs/issue15893_reduced.pdf", "it asks for a password that qpdf and pikepdf do without"},
    {"qpdf/bad-encryption-length.pdf", "it asks for a password that qpdf and pikepdf do without"},
    {"pdfjs/issue4575.pdf", "an image of width zero ends the page run"},
    {"pdfjs/poppler-91414-0-54.pdf", "it finds no page 0 in the page tree"},
    {"qpdf/append-xref-loop.pdf", "a looping cross-reference section loses object 2, a malformed page tree"},
};

TEST(ContentTraceCorpusTest, StampsEqualTheTransformsOfMutoolTrace)
{
    const std::string dir = COS_CONTENT_CORPUS_DIR;
    const std::vector<Page> pages = ReadIndex(dir);
    ASSERT_GT(pages.size(), 500u) << "no oracle in " << dir << ": run through ctest (fixture adp_oracles)";
    const std::set<std::string> ok = QpdfOkFiles();

    std::map<std::string, std::map<int, TracePage>> traces;
    std::map<std::string, int> leftOut;
    int compared = 0, equal = 0, events = 0, matched = 0;
    Verdict total;
    for (const Page& p : pages) {
        if (!ok.count(p.file))
            continue;
        auto trace = traces.find(p.file);
        if (trace == traces.end()) {
            std::string name;
            for (const char c : p.file)
                name += c == '/' ? std::string("__") : std::string(1, c);
            trace = traces.emplace(p.file, ReadTrace(std::string(ADP_TRACE_DIR) + "/" + name + ".tr")).first;
        }
        const auto found = trace->second.find(std::atoi(p.page.c_str()) + 1);
        if (found == trace->second.end() || !found->second.ended || !found->second.boxed) {
            const auto known = kUntraced.find(p.file);
            if (known == kUntraced.end()) {
                ADD_FAILURE() << p.file << " page " << p.page << ": mutool trace gives no complete page";
                continue;
            }
            ++leftOut[std::string("mutool trace fails: ") + known->second];
            continue;
        }
        const TracePage& tp = found->second;

        const std::string content = ReadFile(dir + "/" + p.id + ".bin");
        Operators list;
        try {
            ParseContentStream(std::make_shared<IO::ConstStringBuffer>(&content), p.minor, list);
        } catch (const Quelm::Errors& errors) {
            // The parse is all or nothing (the corpus operator test explains
            // each failure); mutool goes on after the bad operator.
            ++leftOut["the content does not parse (explained by the operator comparison)"];
            std::printf("  left out: %s page %s, parse fails: %s\n", p.file.c_str(), p.page.c_str(),
                        errors.back().Code.c_str());
            continue;
        }
        const Matrix6 base = BaseTransform(tp);
        Tolerance tolerance;
        for (const double v : {tp.media[0], tp.media[1], tp.media[2], tp.media[3]})
            tolerance.boxScale = std::max(tolerance.boxScale, std::fabs(v));
        // The base transform takes the visible box onto mutool's bounds.
        const Matrix6 bounds{tp.bounds[0], tp.bounds[1], tp.bounds[2], tp.bounds[3], 0, 0};
        const Matrix6 mapped = VisibleBounds(tp, base);
        // mutool prints the bounds with six significant digits.
        EXPECT_LE(tolerance.Deviation(mapped, bounds), 1e-5)
            << p.file << " page " << p.page << ": the base transform maps the box to " << mapped[0] << ' ' << mapped[1]
            << ' ' << mapped[2] << ' ' << mapped[3] << ", mutool's bounds are " << bounds[0] << ' ' << bounds[1] << ' '
            << bounds[2] << ' ' << bounds[3];
        std::vector<Stamp> stamps;
        for (const auto& op : list) {
            const auto* drawing = dynamic_cast<const DrawingOperator*>(op.get());
            if (!drawing)
                continue;
            Stamp s;
            s.type = op->type;
            const Matrix6 m = Recomposed(drawing->GetDrawingMatrix());
            s.m = Times(m, base);
            s.image = Times(Times(Matrix6{1, 0, 0, -1, 0, 1}, m), base);
            if (const auto* x = dynamic_cast<const Operator_Do*>(op.get()))
                s.form = Hex(x->xobjectName);
            stamps.push_back(s);
        }
        ++compared;
        for (const Event& e : tp.events)
            events += e.painting;
        Verdict v = Match(tp, stamps, tolerance);
        matched += v.matched;
        total.worst = std::max(total.worst, v.worst);
        total.formBlocks += v.formBlocks;
        total.nested += v.nested;
        total.annotationBlocks += v.annotationBlocks;
        total.patternCells += v.patternCells;
        total.glyphEvents += v.glyphEvents;
        if (v.failure.empty())
            v.failure = Unpainted(tp, stamps, tolerance);
        if (v.failure.empty()) {
            ++equal;
            continue;
        }
        ADD_FAILURE() << p.file << " page " << p.page << " (" << p.id << "): " << v.failure;
    }
    std::printf("stamps vs mutool trace: %d of %d pages equal both ways; %d of %d traced painting events equal a "
                "stamp, "
                "largest deviation %.3g of the tolerance's scale\n",
                equal, compared, matched, events, total.worst);
    std::printf("  taken out by nesting: %d form XObjects, %d annotation appearances, %d pattern fills drawn in "
                "place, %d events under them or under tiles and soft masks; %d events of Type 3 glyphs run in "
                "place\n",
                total.formBlocks, total.annotationBlocks, total.patternCells, total.nested, total.glyphEvents);
    for (const auto& [reason, count] : leftOut)
        std::printf("  %3d page(s) left out: %s\n", count, reason.c_str());
}

} // namespace
} // namespace Zorvane::Folian::ADP::Content
