/*
 * Collects the text a document's pages show by walking the page tree and interpreting content
 * streams far enough to track fonts, text state and positions. Each leaf of the tree yields one
 * PageText, filled first from the page's contents, then from its annotations' normal appearances.
 * Both go through the same interpreter, which calls itself for form XObjects and sorts each code's
 * text by whether it is off the page, invisible or shown. The current page and its box are members
 * set before any content runs, so pages are handled strictly one after another. Errors become
 * entries in the page's Failures and the walk goes on.
 */
#include "folian/dal/fonts/objects/corpus/PageText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "folian/adp/content/ContentStream.h"
#include "folian/adp/content/GraphicsStateOperators.h"
#include "folian/adp/content/ImageOperators.h"
#include "folian/adp/content/TextOperators.h"
#include "folian/adp/core/Document.h"
#include "folian/adp/fonts/Dictionary_Font.h"
#include "folian/cos/Document.h"
#include "folian/cos/Object.h"
#include "folian/cos/StringBuffer.h"
#include "folian/dal/fonts/cache/Fonts.h"
#include "folian/dal/fonts/objects/BasicFont.h"

namespace Zorvane::Folian::DAL::Helpers::Testing {
namespace {

using Matrix6 = std::array<double, 6>;
using Box = std::array<double, 4>;

// The page's own stream has depth 0 and an annotation's appearance depth 1; a stream deeper than
// this is passed over silently, without a failure entry.
constexpr int kMaxFormDepth = 12;

// x then y (a point is a row vector).
Matrix6 Times(const Matrix6& x, const Matrix6& y)
{
    // Elements are a, b, c, d, e, f, with the translation in the last two. The order of arguments
    // matters: moving by (10, 0) and then scaling by 2 gives a translation of 20, the other order
    // gives 10.
    return Matrix6{x[0] * y[0] + x[1] * y[2],        x[0] * y[1] + x[1] * y[3],        x[2] * y[0] + x[3] * y[2],
                   x[2] * y[1] + x[3] * y[3],        x[4] * y[0] + x[5] * y[2] + y[4], x[4] * y[1] + x[5] * y[3] + y[5]};
}

Matrix6 Of(const ADP::Matrix& m)
{
    return Matrix6{m.a, m.b, m.c, m.d, m.e, m.f};
}

// Holds references to the document and the font cache, so both must outlive it. Built fonts are
// kept across pages, while the page pointer and box are replaced for each page.
class Walker {
public:
    Walker(ADP::Document& document, Fonts& fonts) : document_(document), file_(document.GetFileDocument()), fonts_(fonts)
    {
    }

    std::vector<PageText> Pages()
    {
        std::vector<PageText> pages;
        COS::ObjectPtr catalog;
        try {
            catalog = file_.ReadIndirectObjectByID(file_.GetRootID());
        } catch (const Quelm::Errors&) {
            // Without a readable catalog there are no pages to attach a failure to, so the caller
            // gets an empty list.
            return pages;
        }
        if (!catalog || !catalog->IsDictionary())
            return pages;
        // An unreadable form dictionary leaves needAppearances_ false and does not stop the page
        // walk.
        try {
            const COS::ObjectPtr form = Resolve(catalog->Entries.Get("AcroForm"));
            const COS::ObjectPtr need = form && form->IsDictionary() ? Resolve(form->Entries.Get("NeedAppearances"))
                                                                     : nullptr;
            needAppearances_ = need && need->IsBoolean() && need->Text == "true";
        } catch (const Quelm::Errors&) {
        }
        std::set<COS::ObjID> visited;
        Inherited none;
        Node(catalog->Entries.Get("Pages"), none, visited, 0, pages);
        return pages;
    }

private:
    struct Inherited {
        COS::ObjectPtr resources, media, crop;
    };

    // Everything that q saves and Q restores. The text and line matrices are not part of it; they
    // are locals of Content. Scaling is a factor, 1 for unscaled text.
    struct State {
        Matrix6 ctm{1, 0, 0, 1, 0, 0};
        std::shared_ptr<BasicFont> font;
        double size = 0, charSpacing = 0, wordSpacing = 0, scaling = 1, leading = 0, rise = 0;
        int render = 0;
    };

    // Follows one reference and hands null through, so lookups of missing entries can be chained
    // without a check between them. Read errors go to the caller.
    COS::ObjectPtr Resolve(const COS::ObjectPtr& object)
    {
        if (object && object->IsReference())
            return file_.ReadIndirectObjectByID(object->ID);
        return object;
    }

    std::string Decoded(const COS::ObjectPtr& value)
    {
        const COS::ObjectPtr stream = Resolve(value);
        if (!stream || !stream->IsStream())
            return {};
        // Decoding replaces the object's text, so it is done on a copy and the object that was
        // read keeps its encoded data.
        COS::Object copy(*stream);
        file_.DecodeIndirectObject(copy);
        return copy.Text;
    }

    // Writes to the box only on success, so a caller can put a default in it first. All four
    // elements must be numbers.
    bool ReadBox(const COS::ObjectPtr& value, Box& box)
    {
        const COS::ObjectPtr array = Resolve(value);
        if (!array || !array->IsArray() || array->Elements.Size() != 4)
            return false;
        double v[4];
        for (int i = 0; i < 4; ++i) {
            const COS::ObjectPtr number = Resolve(array->Elements[i]);
            if (!number || !number->IsNumber())
                return false;
            v[i] = number->ToDouble();
        }
        // The two corners may come in either order: 612 792 0 0 becomes 0 0 612 792. The off-page
        // test relies on the minimum coming first.
        box = {std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
        return true;
    }

    // Inherited is taken by value: what a node sets reaches its descendants, with the nearest
    // value winning, but not its siblings.
    void Node(const COS::ObjectPtr& node, Inherited inherited, std::set<COS::ObjID>& visited, int depth,
              std::vector<PageText>& pages)
    {
        if (depth > 64 || !node)
            return;
        // A referenced node is visited once, which ends cycles and drops a page listed twice.
        // Nodes written directly have no ID to remember, so the depth limit above bounds those.
        if (node->IsReference() && !visited.insert(node->ID).second)
            return;
        COS::ObjectPtr dictionary;
        try {
            dictionary = Resolve(node);
        } catch (const Quelm::Errors&) {
            return;
        }
        if (!dictionary || !dictionary->IsDictionary())
            return;
        if (const COS::ObjectPtr r = dictionary->Entries.Get("Resources"))
            inherited.resources = r;
        if (const COS::ObjectPtr m = dictionary->Entries.Get("MediaBox"))
            inherited.media = m;
        if (const COS::ObjectPtr c = dictionary->Entries.Get("CropBox"))
            inherited.crop = c;
        COS::ObjectPtr kids;
        try {
            kids = Resolve(dictionary->Entries.Get("Kids"));
        } catch (const Quelm::Errors&) {
        }
        // A node without a usable Kids array is taken as a page, whatever its Type says.
        if (!kids || !kids->IsArray()) {
            pages.emplace_back();
            // The page keeps a pointer to this element while it runs. That holds because nothing
            // is added to the vector until Page returns.
            Page(dictionary, inherited, pages.back());
            return;
        }
        for (const COS::ObjectPtr& kid : kids->Elements)
            Node(kid, inherited, visited, depth + 1, pages);
    }

    void Page(const COS::ObjectPtr& page, const Inherited& inherited, PageText& text)
    {
        page_ = &text;
        // Stands when no valid MediaBox was inherited. A CropBox can only narrow it, and one
        // without width or height is ignored.
        box_ = {0, 0, 612, 792};
        ReadBox(inherited.media, box_);
        Box crop{};
        if (ReadBox(inherited.crop, crop) && crop[2] > crop[0] && crop[3] > crop[1]) {
            box_ = {std::max(box_[0], crop[0]), std::max(box_[1], crop[1]), std::min(box_[2], crop[2]),
                    std::min(box_[3], crop[3])};
        }
        COS::ObjectPtr resources;
        try {
            resources = Resolve(inherited.resources);
            const COS::ObjectPtr contents = Resolve(page->Entries.Get("Contents"));
            std::string data;
            if (contents && contents->IsArray()) {
                for (const COS::ObjectPtr& part : contents->Elements) {
                    // The parts are parsed as one stream, so an operator's operands may begin in
                    // one part and end in the next. The space keeps the last token of a part from
                    // merging with the first of the following one.
                    if (!data.empty())
                        data += ' ';
                    data += Decoded(part);
                }
            } else if (contents) {
                data = Decoded(page->Entries.Get("Contents"));
            }
            Content(data, resources, State(), 0, true);
        } catch (const Quelm::Errors& errors) {
            Fail("page", errors);
        }
        // Outside the try block, so annotations are still read when the page's contents failed.
        Annotations(page);
    }

    // Normal appearances as a viewer shows them: not Hidden (2), not
    // NoView (32), the state AS picks from a dictionary of states.
    void Annotations(const COS::ObjectPtr& page)
    {
        try {
            const COS::ObjectPtr annots = Resolve(page->Entries.Get("Annots"));
            if (!annots || !annots->IsArray())
                return;
            for (const COS::ObjectPtr& entry : annots->Elements) {
                const COS::ObjectPtr annot = Resolve(entry);
                if (!annot || !annot->IsDictionary())
                    continue;
                const COS::ObjectPtr flags = Resolve(annot->Entries.Get("F"));
                // Either bit is enough to skip the annotation: flags of 36 contain 32 and are
                // skipped, flags of 4 are not.
                if (flags && flags->IsNumber() && (flags->ToInt() & (2 | 32)))
                    continue;
                const COS::ObjectPtr subtype = Resolve(annot->Entries.Get("Subtype"));
                const bool drawn = !(subtype && subtype->IsName() && (subtype->Text == "Link" || subtype->Text == "Popup"));
                const bool widget = subtype && subtype->IsName() && subtype->Text == "Widget";
                const COS::ObjectPtr ap = Resolve(annot->Entries.Get("AP"));
                const COS::ObjectPtr n = ap && ap->IsDictionary() ? Resolve(ap->Entries.Get("N")) : nullptr;
                // Counts annotations whose look a viewer may generate itself: those with no normal
                // appearance, and widgets when the form asks for new ones. Counting does not
                // exclude them; an appearance that exists is still read below.
                if (drawn && (!n || (widget && needAppearances_)))
                    ++page_->RedrawnAnnotations;
                if (!ap || !ap->IsDictionary())
                    continue;
                COS::ObjectPtr normal = ap->Entries.Get("N");
                COS::ObjectPtr resolved = Resolve(normal);
                if (resolved && resolved->IsDictionary()) {
                    const COS::ObjectPtr state = Resolve(annot->Entries.Get("AS"));
                    // With several states and no AS name, nothing says which one is shown, so none
                    // is read.
                    if (!state || !state->IsName())
                        continue;
                    normal = resolved->Entries.Get(state->Text);
                    resolved = Resolve(normal);
                }
                if (!resolved || !resolved->IsStream())
                    continue;
                // Placed by the annotation's rectangle: its text counts as on
                // the page.
                const COS::ObjectPtr resources = Resolve(resolved->Entries.Get("Resources"));
                inAnnotation_ = true;
                Content(Decoded(normal), resources, State(), 1, false);
                inAnnotation_ = false;
            }
        } catch (const Quelm::Errors& errors) {
            Fail("annotation", errors);
        }
    }

    // Needs page_ to be set and at least one error in the list; only the last error's code is
    // kept.
    void Fail(const char* what, const Quelm::Errors& errors)
    {
        page_->Failures.push_back(std::string(what) + ": " + errors.back().Code);
    }

    std::shared_ptr<BasicFont> FontOf(const COS::ObjectPtr& resources, const std::string& name)
    {
        const COS::ObjectPtr dictionary = resources ? Resolve(resources->Entries.Get("Font")) : nullptr;
        const COS::ObjectPtr value = dictionary && dictionary->IsDictionary() ? dictionary->Entries.Get(name) : nullptr;
        if (!value)
            return nullptr;
        if (value->IsReference()) {
            // A font that failed to build is stored as null and found here too, so its failure is
            // reported only on the first page that uses it.
            const auto found = built_.find(value->ID);
            if (found != built_.end())
                return found->second;
        }
        std::shared_ptr<BasicFont> font;
        try {
            ADP::SwapablePtr<ADP::Dictionary_Font> handle(&document_, value, true);
            font = fonts_.CacheFont(handle);
            // Remembered by address, so that the text of such fonts, which had to be derived in
            // some other way, can also be collected separately.
            if (!handle->ToUnicode)
                withoutToUnicode_.insert(font.get());
        } catch (const Quelm::Errors& errors) {
            Fail("font", errors);
        }
        if (value->IsReference())
            built_[value->ID] = font;
        return font;
    }

    // Defined below TextConsumer, which it uses. The state comes by value, so whatever a stream
    // changes is gone when it ends.
    void Content(const std::string& data, const COS::ObjectPtr& resources, State state, int depth, bool placed);

    ADP::Document& document_;
    COS::Document& file_;
    Fonts& fonts_;
    std::map<COS::ObjID, std::shared_ptr<BasicFont>> built_;
    std::set<const BasicFont*> withoutToUnicode_;
    bool needAppearances_ = false, inAnnotation_ = false;
    std::set<COS::ObjID> drawing_; // the forms being drawn
    PageText* page_ = nullptr;
    Box box_{};
};

// Passes each parsed operator to a function, which lets the interpreter keep its state in local
// variables of Content.
class TextConsumer : public ADP::Content::Consumer {
public:
    using Callback = std::function<void(const ADP::Content::Operator&)>;
    explicit TextConsumer(Callback callback) : callback_(std::move(callback)) {}
    bool Consume(const ADP::Content::Operator& op) override
    {
        callback_(op);
        return true;
    }

private:
    Callback callback_;
};

void Walker::Content(const std::string& data, const COS::ObjectPtr& resources, State state, int depth, bool placed)
{
    using namespace ADP::Content;
    if (data.empty() || depth > kMaxFormDepth)
        return;
    // One stack per stream: a surplus Q in a form finds it empty and does nothing, and cannot pop
    // a state its caller saved.
    std::vector<State> saved;
    Matrix6 tm{1, 0, 0, 1, 0, 0}, line = tm;
    // Font names are looked up once per stream, because the same name can mean another font under
    // a form's own resources. The second map also remembers names that gave no font.
    std::map<std::string, std::shared_ptr<BasicFont>> named;
    std::map<std::string, bool> known;
    auto show = [&](const std::string& bytes) {
        BasicFont* font = state.font.get();
        if (!font)
            return;
        std::string_view rest(bytes);
        while (!rest.empty()) {
            std::size_t size = 0;
            Quelm::WString text;
            double width = 0;
            bool horizontal = true;
            try {
                size = font->GetCharCodeSize(rest);
                // A size of 0 would never end the loop, and one beyond the string would read past
                // it, so either falls back to a single byte.
                if (size == 0 || size > rest.size())
                    size = 1;
                const std::string_view code = rest.substr(0, size);
                font->GetU16Code(code, text);
                width = font->GetWidth(code);
                horizontal = font->IsHorizontal();
            } catch (const Quelm::Errors& errors) {
                Fail("code", errors);
                // The string goes on after a failing code, by the size already found or by one
                // byte. What was not read keeps its default, so a failed width moves nothing.
                size = size ? size : 1;
            }
            ++page_->Codes;
            if (text.empty())
                ++page_->Unmapped;
            // Word spacing belongs to the one-byte code 32 only, not to a longer code that
            // contains that byte.
            const double spacing = state.charSpacing + (size == 1 && rest[0] == ' ' ? state.wordSpacing : 0);
            // Horizontal scaling applies to the spacing as well. With width 0.5, size 12,
            // character spacing 1 and scaling 0.5, the step is (6 + 1) * 0.5 = 3.5. Vertical text
            // moves along y and is not scaled.
            const double tx = horizontal ? (width * state.size + spacing) * state.scaling : 0;
            const double ty = horizontal ? 0 : width * state.size + spacing;
            const Matrix6 m = Times(tm, state.ctm);
            // The glyph's origin is the point (0, rise) taken through both matrices. The advance
            // below is a direction, so it leaves out their translation.
            const double x = state.rise * m[2] + m[4], y = state.rise * m[3] + m[5];
            const double dx = tx * m[0] + ty * m[2], dy = tx * m[1] + ty * m[3];
            // Off the page means that the whole advance lies beyond one side of the box. With a
            // right edge of 612, a code from 610 to 617 still counts as on the page, one from 613
            // to 620 does not. Taking both ends handles advances that run left or down.
            const bool off = placed && (std::max(x, x + dx) < box_[0] || std::min(x, x + dx) > box_[2] ||
                                        std::max(y, y + dy) < box_[1] || std::min(y, y + dy) > box_[3]);
            // Position is tested before render mode, so invisible text outside the box goes to
            // OffPage.
            std::u16string& target = off ? page_->OffPage : state.render == 3 ? page_->Invisible : page_->Text;
            target.append(text.begin(), text.end());
            if (!off && withoutToUnicode_.count(font)) {
                page_->WithoutToUnicode.append(text.begin(), text.end());
                ++page_->CodesWithoutToUnicode;
            }
            if (!off && inAnnotation_)
                page_->FromAnnotations.append(text.begin(), text.end());
            // The step goes on the left, so it is measured in text space and the text matrix
            // scales and rotates it.
            tm = Times(Matrix6{1, 0, 0, 1, tx, ty}, tm);
            rest.remove_prefix(size);
        }
    };
    TextConsumer consumer([&](const Operator& op) {
        switch (op.type) {
        case kq:
            saved.push_back(state);
            break;
        case kQ:
            if (!saved.empty()) {
                state = saved.back();
                saved.pop_back();
            }
            break;
        case kcm:
            // The new matrix goes on the left, so it applies before the ones already in force.
            state.ctm = Times(Of(static_cast<const Operator_cm&>(op).matrix), state.ctm);
            break;
        case kBT:
            tm = line = Matrix6{1, 0, 0, 1, 0, 0};
            break;
        case kTc:
            state.charSpacing = static_cast<const Operator_Tc&>(op).charSpacing;
            break;
        case kTw:
            state.wordSpacing = static_cast<const Operator_Tw&>(op).wordSpacing;
            break;
        case kTz:
            state.scaling = static_cast<const Operator_Tz&>(op).horizontalScaling;
            break;
        case kTL:
            state.leading = static_cast<const Operator_TL&>(op).leading;
            break;
        case kTs:
            state.rise = static_cast<const Operator_Ts&>(op).rise;
            break;
        case kTr:
            state.render = static_cast<const Operator_Tr&>(op).renderMode;
            break;
        case kTf: {
            const auto& tf = static_cast<const Operator_Tf&>(op);
            state.size = tf.fontSize;
            // The first use of a name inserts false here, which triggers the lookup; later uses
            // take the stored font, null included.
            if (!known[tf.fontName]) {
                known[tf.fontName] = true;
                named[tf.fontName] = FontOf(resources, tf.fontName);
            }
            state.font = named[tf.fontName];
            break;
        }
        case kTd: {
            const auto& td = static_cast<const Operator_Td&>(op);
            // Offsets count from the start of the current line, not from where the last string
            // ended, so both matrices are set again.
            tm = line = Times(Matrix6{1, 0, 0, 1, td.tx, td.ty}, line);
            break;
        }
        case kTm:
            tm = line = Of(static_cast<const Operator_Tm&>(op).matrix);
            break;
        case kT_star:
            tm = line = Times(Matrix6{1, 0, 0, 1, 0, -state.leading}, line);
            break;
        case kTJ:
            for (const Operator_TJ::Item& item : static_cast<const Operator_TJ&>(op).items) {
                if (item.isNumber) {
                    const double shift = item.adjustment * state.size;
                    // Without a font the adjustment is applied as for horizontal text.
                    const bool horizontal = !state.font || state.font->IsHorizontal();
                    tm = Times(Matrix6{1, 0, 0, 1, horizontal ? shift * state.scaling : 0, horizontal ? 0 : shift}, tm);
                } else {
                    show(item.bytes);
                }
            }
            break;
        case kDo: {
            const auto& name = static_cast<const Operator_Do&>(op).xobjectName;
            const COS::ObjectPtr xobjects = resources ? Resolve(resources->Entries.Get("XObject")) : nullptr;
            const COS::ObjectPtr value =
                xobjects && xobjects->IsDictionary() ? xobjects->Entries.Get(name) : nullptr;
            const COS::ObjectPtr form = Resolve(value);
            if (!form || !form->IsStream())
                break;
            const COS::ObjectPtr subtype = Resolve(form->Entries.Get("Subtype"));
            if (!subtype || !subtype->IsName() || subtype->Text != "Form")
                break;
            // The form starts from a copy of the caller's state, font and spacing included, and
            // its changes do not come back.
            State inner = state;
            const COS::ObjectPtr matrix = Resolve(form->Entries.Get("Matrix"));
            if (matrix && matrix->IsArray() && matrix->Elements.Size() == 6) {
                Matrix6 m{};
                bool good = true;
                for (int i = 0; i < 6; ++i) {
                    const COS::ObjectPtr n = Resolve(matrix->Elements[i]);
                    good = good && n && n->IsNumber();
                    m[i] = good ? n->ToDouble() : 0;
                }
                // One entry that is not a number discards the whole matrix, and the form is drawn
                // as if it had none.
                if (good)
                    inner.ctm = Times(m, inner.ctm);
            }
            // A form that draws itself is drawn once, as viewers do.
            if (value->IsReference() && !drawing_.insert(value->ID).second)
                break;
            // Takes the form off the set however the block is left, by an error too, so a later Do
            // of the same form draws it again.
            struct Leave {
                std::set<COS::ObjID>& drawing;
                const COS::ObjectPtr& value;
                ~Leave()
                {
                    if (value->IsReference())
                        drawing.erase(value->ID);
                }
            } leave{drawing_, value};
            COS::ObjectPtr own = Resolve(form->Entries.Get("Resources"));
            // A form without resources of its own uses those of the stream that draws it. Errors
            // while parsing the form are caught in the inner call, so the caller's stream
            // continues.
            Content(Decoded(value), own ? own : resources, inner, depth + 1, placed);
            break;
        }
        default:
            break;
        }
    });
    try {
        // As the access layer reads a page (DAL::Content).
        ParseContentStream(std::make_shared<IO::ConstStringBuffer>(&data), file_.GetMinorVersion(), consumer,
                           MalformedOperators::PassOver);
    } catch (const Quelm::Errors& errors) {
        // Text shown before the error stays in the page; the rest of this stream is lost.
        Fail("content", errors);
    }
}

} // namespace

// Each call starts with a new Walker, so nothing but the caller's font cache carries over from one
// document to the next.
std::vector<PageText> WalkPageText(ADP::Document& document, Fonts& fonts)
{
    return Walker(document, fonts).Pages();
}

} // namespace Zorvane::Folian::DAL::Helpers::Testing
