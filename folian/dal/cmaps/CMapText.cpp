/*
 * Turns CMap text into handler calls and opens the streams that such text is read from.
 * ReadCMapText pulls tokens until "endcmap" and hands the sections its handler wants to
 * ReadSection, which pulls the operands from the same reader and makes one call per entry or, for
 * a destination array, one per element. Streams come from the built-in texts or the resource
 * folder, and null means that no such CMap was found. The resource path goes through gLookup, a
 * plain process-wide pointer, so replace it only while no other thread opens CMaps. UsedChain
 * bounds how far CMaps may refer to one another.
 */
#include "folian/dal/cmaps/CMapText.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "folian/ErrorCodes.h"
#include "folian/cos/File.h"
#include "folian/cos/MemBuffer.h"
#include "folian/cos/Module.h"
#include "folian/cos/Object.h"
#include "folian/cos/Reader.h"
#include "folian/dal/cmaps/BasicCMap.h"
#include "quelm/Limits.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::DAL::Helpers {

BasicCMap::~BasicCMap() = default;

namespace Detail {

namespace {

// TokenText returns a reference, so a container needs a string that outlives the call.
const std::string kEmpty;

struct SectionText {
    const char* opener;
    const char* end;
    Section section;
};

// The count written before an opener, as in "1 beginbfrange", is not used: it passes as a
// top-level token, and the end text alone closes the section.
const SectionText kSections[] = {
    {"begincodespacerange", "endcodespacerange", Section::CodeSpace},
    {"beginbfchar", "endbfchar", Section::BFChar},
    {"beginbfrange", "endbfrange", Section::BFRange},
    {"begincidchar", "endcidchar", Section::CIDChar},
    {"begincidrange", "endcidrange", Section::CIDRange},
    {"beginnotdefrange", "endnotdefrange", Section::NotdefRange},
};

std::uint32_t CIDOperand(const COS::Object& token)
{
    // Any kind but a number raises "Folian::ERR_WRONG_FORMAT" there.
    return static_cast<std::uint32_t>(token.ToInt());
}

// The entries of one section up to its end text. A range whose low and
// high codes differ in length leaves the section at once, dropped; the rest
// of the section is then read as top-level tokens.
void ReadSection(COS::Reader& reader, const SectionText& text, CMapTextHandler& handler)
{
    // Left at the end text or at a range with unequal code lengths; otherwise only a raise from
    // the reader or the handler stops it. The token pointers are held in locals because TokenText
    // refers into the tokens.
    for (;;) {
        const COS::ObjectPtr first = reader.Read();
        if (TokenText(*first) == text.end)
            return;
        switch (text.section) {
        case Section::CodeSpace: {
            const COS::ObjectPtr high = reader.Read();
            if (TokenText(*first).size() != TokenText(*high).size())
                return;
            handler.OnCodeSpace(TokenText(*first), TokenText(*high));
            break;
        }
        case Section::BFChar: {
            // The destination may be a string or a name; its text is passed on as bytes either
            // way.
            const COS::ObjectPtr destination = reader.Read();
            handler.OnBFChar(TokenText(*first), TokenText(*destination));
            break;
        }
        case Section::BFRange: {
            const COS::ObjectPtr high = reader.Read();
            const COS::ObjectPtr destination = reader.Read();
            const std::string& low = TokenText(*first);
            // Checked after all three operands are read, so a dropped entry is consumed whole and
            // its destination does not turn up as a top-level token.
            if (low.size() != TokenText(*high).size())
                return;
            if (!destination->IsArray()) {
                handler.OnBFRange(low, TokenText(*high), TokenText(*destination));
                break;
            }
            // One character entry per element, from the low code on, up to
            // the high code; this path builds no range.
            std::string code = low;
            // <01> <03> with three elements gives entries for <01>, <02> and <03>. A shorter array
            // leaves the remaining codes unmapped, and elements beyond the high code are ignored.
            for (const COS::ObjectPtr& element : destination->Elements) {
                handler.OnBFChar(code, TokenText(*element));
                // Tested after the call, so that the high code gets its entry, and before the
                // step, so that <FF> does not wrap to <00> and go on.
                if (code == TokenText(*high))
                    break;
                // Steps the code as a number with carry, <00FF> to <0100>, not column by column as
                // the box rule would. A code longer than 8 bytes raises here, after its first
                // entry has been delivered.
                Adjust(code, 1);
            }
            break;
        }
        case Section::CIDChar: {
            const COS::ObjectPtr cid = reader.Read();
            handler.OnCIDChar(TokenText(*first), CIDOperand(*cid));
            break;
        }
        case Section::CIDRange:
        // Both kinds have the same three operands and differ only in the handler call. The CID is
        // converted after the length check, so a dropped range does not raise for a CID that is no
        // number.
        case Section::NotdefRange: {
            const COS::ObjectPtr high = reader.Read();
            const COS::ObjectPtr cid = reader.Read();
            if (TokenText(*first).size() != TokenText(*high).size())
                return;
            if (text.section == Section::CIDRange)
                handler.OnCIDRange(TokenText(*first), TokenText(*high), CIDOperand(*cid));
            else
                handler.OnNotdefRange(TokenText(*first), TokenText(*high), CIDOperand(*cid));
            break;
        }
        }
    }
}

Quelm::WString DefaultLookup(const Quelm::WString& relativePath, bool own)
{
    return COS::GetResourceFullPath(relativePath, own);
}

// Never null, since SetResourceLookup puts the default in place of null; OpenResource calls it
// unchecked.
ResourceLookup gLookup = &DefaultLookup;

IO::StreamPtr OpenResource(const Quelm::WString& relativePath, bool own)
{
    return std::make_shared<IO::File>(gLookup(relativePath, own));
}

// Declared as an array, not a pointer, because OpenBuiltInCMap takes its length with sizeof. The
// single range maps each two-byte code to the UTF-16 unit of the same value: <0041> to U+0041.
const char kAdobeIdentityUCS2[] =
    "%!PS-Adobe-3.0 Resource-CMap\n"
    "%%BeginResource: CMap (Adobe-Identity-UCS2)\n"
    "/CIDInit /ProcSet findresource begin\n"
    "12 dict begin\n"
    "begincmap\n"
    "/CIDSystemInfo 3 dict dup begin\n"
    "  /Registry (Adobe) def\n"
    "  /Ordering (Adobe_Identity_0) def\n"
    "  /Supplement 0 def\n"
    "end def\n"
    "/CMapName /Adobe-Identity-UCS2 def\n"
    "/CMapVersion 1.000 def\n"
    "/CMapType 1 def\n"
    "1 begincodespacerange\n"
    "<0000> <FFFF>\n"
    "endcodespacerange\n"
    "1 beginbfrange\n"
    "<0000> <FFFF> <0000>\n"
    "endbfrange\n"
    "endcmap\n"
    "CMapName currentdict /CMap defineresource pop\n"
    "end\n"
    "end\n"
    "%%EndResource\n"
    "%%EOF\n";

// One range from CID 0 makes the CID equal to the code: <0041> is CID 65.
const char kIdentityH[] =
    "%!PS-Adobe-3.0 Resource-CMap\n"
    "%%BeginResource: CMap (Identity-H)\n"
    "/CIDInit /ProcSet findresource begin\n"
    "12 dict begin\n"
    "begincmap\n"
    "/CIDSystemInfo 3 dict dup begin\n"
    "  /Registry (Adobe) def\n"
    "  /Ordering (Identity) def\n"
    "  /Supplement 0 def\n"
    "end def\n"
    "/CMapName /Identity-H def\n"
    "/CMapVersion 10.001 def\n"
    "/CMapType 1 def\n"
    "/WMode 0 def\n"
    "1 begincodespacerange\n"
    "<0000> <FFFF>\n"
    "endcodespacerange\n"
    "1 begincidrange\n"
    "<0000> <FFFF> 0\n"
    "endcidrange\n"
    "endcmap\n"
    "CMapName currentdict /CMap defineresource pop\n"
    "end\n"
    "end\n"
    "%%EndResource\n"
    "%%EOF\n";

// Has no sections of its own. Its mappings come through "usecmap" from Identity-H, so reading it
// with useCMap clear delivers no entries at all.
const char kIdentityV[] =
    "%!PS-Adobe-3.0 Resource-CMap\n"
    "%%BeginResource: CMap (Identity-V)\n"
    "/CIDInit /ProcSet findresource begin\n"
    "12 dict begin\n"
    "begincmap\n"
    "/Identity-H usecmap\n"
    "/CIDSystemInfo 3 dict dup begin\n"
    "  /Registry (Adobe) def\n"
    "  /Ordering (Identity) def\n"
    "  /Supplement 0 def\n"
    "end def\n"
    "/CMapName /Identity-V def\n"
    "/CMapVersion 10.001 def\n"
    "/CMapType 1 def\n"
    "/WMode 1 def\n"
    "endcmap\n"
    "CMapName currentdict /CMap defineresource pop\n"
    "end\n"
    "end\n"
    "%%EndResource\n"
    "%%EOF\n";

} // namespace

// The reference points into the token and is valid only as long as the token lives and its text is
// unchanged.
const std::string& TokenText(const COS::Object& token)
{
    switch (token.Kind) {
    case COS::ObjectKind::Keyword:
    case COS::ObjectKind::Boolean:
    case COS::ObjectKind::Number:
    case COS::ObjectKind::String:
    case COS::ObjectKind::Name:
        return token.Text;
    default:
        return kEmpty;
    }
}

void ReadCMapText(const IO::StreamPtr& stream, std::int64_t start, bool useCMap, CMapTextHandler& handler)
{
    COS::Reader reader(stream, nullptr, 7, false);
    reader.SetStreamPos(start);
    // Kept for "usecmap", whose operand comes before it: in "/Identity-H usecmap" the name has
    // already been read when the keyword arrives.
    COS::ObjectPtr previous;
    for (;;) {
        COS::ObjectPtr token = reader.Read();
        const std::string& text = TokenText(*token);
        if (text == "endcmap")
            return;
        if (text == "usecmap") {
            // With the flag clear, or without a name just before, the token is dropped here and
            // does not reach OnTopLevel either.
            if (useCMap && previous && previous->IsName())
                handler.OnUseCMap(previous->Text);
        } else {
            const SectionText* section = nullptr;
            // The openers differ, so at most one entry matches. An opener the handler does not
            // read goes to OnTopLevel, and its entries follow as top-level tokens.
            for (const SectionText& candidate : kSections)
                if (text == candidate.opener && handler.Reads(candidate.section))
                    section = &candidate;
            if (section)
                ReadSection(reader, *section, handler);
            else
                handler.OnTopLevel(*token, reader);
        }
        // Moved only after the last use of text. After a section this is the opener, not the last
        // operand read inside, so a name within a section cannot serve a following "usecmap".
        previous = std::move(token);
    }
}

bool IsPredefinedCMapName(const std::string& name)
{
    // Dots are allowed singly, so ".." needs its own test; path separators already fail the
    // character test below.
    if (name.empty() || name.size() > 127 || name.find("..") != std::string::npos)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == '+' || c == '-';
    });
}

IO::StreamPtr OpenPredefinedCMap(const std::string& name)
{
    if (!IsPredefinedCMapName(name))
        return nullptr;
    // The name is plain ASCII here; nothing is replaced.
    const Quelm::WString relativePath = u"CMaps/" + Quelm::StrToWStr(name, u'?');
    // Both a failed lookup and a failed open arrive as Quelm::Errors and lead to the second
    // attempt. Exceptions of other types pass through to the caller.
    try {
        return OpenResource(relativePath, false);
    } catch (const Quelm::Errors&) {
        // A missing file among them: the other provider is asked once more.
    }
    try {
        return OpenResource(relativePath, true);
    } catch (const Quelm::Errors&) {
        return nullptr;
    }
}

IO::StreamPtr OpenBuiltInCMap(const std::string& name)
{
    const char* text = nullptr;
    std::size_t size = 0;
    if (name == "Adobe-Identity-UCS2") {
        text = kAdobeIdentityUCS2;
        // One less than the array size leaves out the terminating zero, so the stream ends with
        // the text.
        size = sizeof(kAdobeIdentityUCS2) - 1;
    } else if (name == "Identity-H") {
        text = kIdentityH;
        size = sizeof(kIdentityH) - 1;
    } else if (name == "Identity-V") {
        text = kIdentityV;
        size = sizeof(kIdentityV) - 1;
    } else {
        return nullptr;
    }
    // The texts have static storage, so the memory behind the stream stays valid however long it
    // is used.
    return std::make_shared<IO::ConstMemBuffer>(text, static_cast<std::int64_t>(size));
}

// Returns the replaced lookup so that a caller can put it back afterwards; null restores the
// default.
ResourceLookup SetResourceLookup(ResourceLookup lookup)
{
    ResourceLookup previous = gLookup;
    gLookup = lookup ? lookup : &DefaultLookup;
    return previous;
}

void UsedChain::Enter(const std::string& name, const char* function, int line)
{
    // A repeated name raises before the depth is counted. With a limit of 2 the third new name
    // raises. Names given to the constructor count for repetition but not for depth.
    if (std::find(visited_.begin(), visited_.end(), name) != visited_.end() ||
        ++depth_ > Quelm::GetLimits().cmapChainDepth)
        Raise(ERR_PDF_RESOURCE_DAMAGED, function, line);
    // Recorded only once accepted. The names stay for the object's lifetime, so each chain needs
    // its own guard.
    visited_.push_back(name);
}

} // namespace Detail

} // namespace Zorvane::Folian::DAL::Helpers
