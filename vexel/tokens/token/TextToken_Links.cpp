/*
 * Recognises URLs in text and records those typed inside a token as link runs. IsURL decides
 * whether a whole string is a URL: a program built once is run over the text, and the captured
 * host, path, query and fragment then pass further checks. DetectHyperlink works separately,
 * looking for URL starts in a lowercased copy of the token's text, cutting each link at a closing
 * mark or blank and adding it to linkRuns. A link that reaches the end of its token may take the
 * rest of its target from the next token, which is only read.
 */
#include "vexel/tokens/token/TextToken.h"

#include <algorithm>
#include <array>
#include <vector>

#include "vexel/util/text/PageTexts.h"

// Typed URLs in token texts. IsURL runs the URL expression as a small
// program on a Pike machine: every live alternative advances one
// character at a time in priority order, so the captures are those a
// backtracking matcher finds first, in time linear in the text and
// without recursion on it (std::wregex recurses per character and takes
// its blanks from the global locale).

namespace Zorvane::Vexel {

namespace {

using Quelm::WChar;
using Quelm::WString;

// The "C" locale's blanks.
bool IsBlank(WChar c)
{
    // The range covers tab, line feed, vertical tab, form feed and carriage return. A no-break
    // space is not a blank here and can be part of a host.
    return c == u' ' || (c >= 0x09 && c <= 0x0D);
}

// kChar and kClass use up a character. The others are resolved inside Add without moving on in the
// text, except kMatch, which waits in the list until Match sees it.
enum class Op : std::uint8_t { kChar, kClass, kSplit, kJmp, kSave, kAssertEnd, kMatch };

enum class Class : std::uint8_t {
    kHost,     // [^@/:\s]
    kDigit,    // [0-9]
    kPath,     // [^:#?\s]
    // Accepts blanks, '/' and also '|', which is a separator too. In "a=b|c=d" the longer value
    // "b|c" fails at the second '=', and the alternative that took '|' as a separator wins.
    kPair,     // [^?;&#=]
    kSep,      // [;|&]
    kFragment, // [^#\s]
};

bool InClass(Class k, WChar c)
{
    switch (k) {
    case Class::kHost:
        return c != u'@' && c != u'/' && c != u':' && !IsBlank(c);
    case Class::kDigit:
        return c >= u'0' && c <= u'9';
    case Class::kPath:
        return c != u':' && c != u'#' && c != u'?' && !IsBlank(c);
    case Class::kPair:
        return c != u'?' && c != u';' && c != u'&' && c != u'#' && c != u'=';
    case Class::kSep:
        return c == u';' || c == u'|' || c == u'&';
    case Class::kFragment:
        return c != u'#' && !IsBlank(c);
    }
    return false;
}

// x and y are absolute positions in the program, so a finished sequence cannot be moved without
// adjusting them.
struct Inst {
    Op op;
    WChar c = 0;
    Class k = Class::kHost;
    int x = 0, y = 0; // split: x preferred; jmp: x; save: x is the slot
};

// Capture slots: host (group 5), path (8), query (10), fragment (15).
constexpr int kSlots = 8;
// Each begin has to be followed directly by its end, because Group reads the slot after the one it
// is given. kSlots has to match the number of names here.
enum Slot { kHostBegin, kHostEnd, kPathBegin, kPathEnd, kQueryBegin, kQueryEnd, kFragmentBegin, kFragmentEnd };

class Builder {
public:
    int Here() const { return static_cast<int>(code_.size()); }
    // Returns the position of the new instruction so that its targets can be filled in later.
    // Callers keep the position and not a reference, since code_ may reallocate as it grows.
    int Emit(Inst i)
    {
        code_.push_back(i);
        return Here() - 1;
    }
    void Char(WChar c) { Emit({Op::kChar, c}); }
    void Text(const char16_t* s)
    {
        for (; *s; ++s)
            Char(*s);
    }
    void Any(Class k) { Emit({Op::kClass, 0, k}); }
    void Save(int slot) { Emit({Op::kSave, 0, Class::kHost, slot}); }
    // (body)? greedy
    template <class F>
    void Optional(F body)
    {
        // The way out is unknown until the body has been emitted, so y is filled in afterwards.
        // Trying x first is what makes the option greedy.
        const int split = Emit({Op::kSplit});
        code_[split].x = Here();
        body();
        code_[split].y = Here();
    }
    // (body)* greedy
    template <class F>
    void Star(F body)
    {
        const int split = Emit({Op::kSplit});
        code_[split].x = Here();
        body();
        // Goes back to the split and not to the body, so the choice to stop comes up again after
        // each round.
        Emit({Op::kJmp, 0, Class::kHost, split});
        code_[split].y = Here();
    }
    // [k]+ greedy
    void Plus(Class k)
    {
        const int start = Here();
        Any(k);
        // The class before the split has to match once; after that the split prefers another round
        // to going on.
        const int split = Emit({Op::kSplit});
        code_[split].x = start;
        code_[split].y = Here();
    }
    std::vector<Inst> Take() { return std::move(code_); }

private:
    std::vector<Inst> code_;
};

// ^((http[s]?)://)?(([^@/:\s]+)@)?([^@/:\s]+)(:([0-9]{1,5}))?(/[^:#?\s]*)?
// (\?(([^?;&#=]+=[^?;&#=]+)([;|&]([^?;&#=]+=[^?;&#=]+))*))?(#([^#\s]*))?$
std::vector<Inst> BuildProgram()
{
    // The order of emission is the order of the expression. Letters match exactly as written, so
    // the scheme is recognised in lower case only.
    Builder b;
    b.Optional([&] {
        b.Text(u"http");
        b.Optional([&] { b.Char(u's'); });
        b.Text(u"://");
    });
    b.Optional([&] {
        b.Plus(Class::kHost);
        b.Char(u'@');
    });
    b.Save(kHostBegin);
    b.Plus(Class::kHost);
    b.Save(kHostEnd);
    b.Optional([&] {
        b.Char(u':');
        // [0-9]{1,5}: one digit, then up to four more, each preferring more.
        b.Any(Class::kDigit);
        b.Optional([&] {
            b.Any(Class::kDigit);
            b.Optional([&] {
                b.Any(Class::kDigit);
                b.Optional([&] {
                    b.Any(Class::kDigit);
                    // At most five digits fit: after a sixth none of the alternatives for path,
                    // query, fragment or end applies, and the text is refused.
                    b.Optional([&] { b.Any(Class::kDigit); });
                });
            });
        });
    });
    b.Optional([&] {
        // Saved before the '/', so a path includes its slash, whereas query and fragment are saved
        // after their '?' and '#'.
        b.Save(kPathBegin);
        b.Char(u'/');
        b.Star([&] { b.Any(Class::kPath); });
        b.Save(kPathEnd);
    });
    const auto pair = [&] {
        b.Plus(Class::kPair);
        b.Char(u'=');
        b.Plus(Class::kPair);
    };
    b.Optional([&] {
        b.Char(u'?');
        b.Save(kQueryBegin);
        pair();
        b.Star([&] {
            b.Any(Class::kSep);
            pair();
        });
        b.Save(kQueryEnd);
    });
    b.Optional([&] {
        b.Char(u'#');
        b.Save(kFragmentBegin);
        b.Star([&] { b.Any(Class::kFragment); });
        b.Save(kFragmentEnd);
    });
    // Without this a match could end in the middle of the text; the leading ^ needs no instruction
    // because threads start only at position 0.
    b.Emit({Op::kAssertEnd});
    b.Emit({Op::kMatch});
    return b.Take();
}

using Captures = std::array<int, kSlots>;

// Each thread owns its captures, so alternatives that split up cannot overwrite each other's.
struct Thread {
    int pc;
    Captures caps;
};

class PikeMachine {
public:
    // Keeps a reference to the program, which has to outlive the machine. The marks are not reset,
    // so a machine serves one Match: in a second one, instruction 0 would already be marked for
    // position 0 and no thread would start.
    explicit PikeMachine(const std::vector<Inst>& code) : code_(code), mark_(code.size(), -1) {}

    // The captures of the first match in priority order of the whole text.
    bool Match(const WString& text, Captures& out)
    {
        const int n = static_cast<int>(text.size());
        std::vector<Thread> current, following;
        Captures none;
        none.fill(-1);
        Add(current, 0, none, 0, n);
        // Runs once more after the last character, at pos == n, because kMatch is only seen when
        // the list for that position is read.
        for (int pos = 0;; ++pos) {
            if (current.empty())
                return false;
            // Both lists are reused; the threads added below belong to pos + 1, so their marks
            // cannot be mistaken for those of the current list.
            following.clear();
            for (const Thread& t : current) {
                const Inst& i = code_[t.pc];
                if (i.op == Op::kMatch) {
                    // Higher-priority threads came first; the rest lose.
                    out = t.caps;
                    return true;
                }
                if (pos == n)
                    continue;
                const WChar c = text[pos];
                if ((i.op == Op::kChar && i.c == c) || (i.op == Op::kClass && InClass(i.k, c)))
                    Add(following, t.pc + 1, t.caps, pos + 1, n);
            }
            if (pos == n)
                return false;
            current.swap(following);
        }
    }

private:
    // Follows the jumps from pc in priority order; each instruction joins a
    // position's list once, with its first (best) captures. The program has
    // no loop without a character, so the depth is the program's size.
    void Add(std::vector<Thread>& list, int pc, Captures caps, int pos, int n)
    {
        // A later arrival at the same instruction and position has lower priority and could only
        // repeat the same steps, so it is dropped. This also keeps a list from growing beyond the
        // program.
        if (mark_[pc] == pos)
            return;
        mark_[pc] = pos;
        const Inst& i = code_[pc];
        switch (i.op) {
        case Op::kSplit:
            Add(list, i.x, caps, pos, n);
            Add(list, i.y, caps, pos, n);
            return;
        case Op::kJmp:
            Add(list, i.x, caps, pos, n);
            return;
        case Op::kSave:
            // caps is this call's own copy, so the other branch of an earlier split keeps its old
            // value.
            caps[i.x] = pos;
            Add(list, pc + 1, caps, pos, n);
            return;
        case Op::kAssertEnd:
            if (pos == n)
                Add(list, pc + 1, caps, pos, n);
            return;
        default:
            list.push_back({pc, caps});
        }
    }

    const std::vector<Inst>& code_;
    std::vector<int> mark_;
};

WString Group(const WString& text, const Captures& caps, int begin)
{
    // A group that took no part still has -1 and gives an empty string, just like one that matched
    // nothing, such as the fragment of "a/#".
    if (caps[begin] < 0 || caps[begin + 1] < 0)
        return {};
    return text.substr(static_cast<std::size_t>(caps[begin]), static_cast<std::size_t>(caps[begin + 1] - caps[begin]));
}

bool EndsWith(const WString& text, const char16_t* suffix)
{
    const WString s(suffix);
    // The size is tested first because the unsigned subtraction would wrap around for a text
    // shorter than the suffix.
    return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

bool HasBelowExclamation(const WString& s)
{
    for (WChar c : s)
        if (c < 0x21)
            return true;
    return false;
}

// ASCII letters only: the "C" locale's lowering, whatever the caller set.
WString LowerASCII(const WString& text)
{
    // Replaces characters one for one, so a position found in the lowered copy is valid in the
    // original text too. DetectHyperlink relies on this.
    WString out(text);
    for (WChar& c : out)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<WChar>(c - u'A' + u'a');
    return out;
}

std::int32_t Find(const WString& text, const char16_t* what, std::int32_t from)
{
    // A start equal to the size is allowed and finds nothing. -1 in place of npos lets callers use
    // signed comparisons.
    if (from < 0 || static_cast<std::size_t>(from) > text.size())
        return -1;
    const std::size_t p = text.find(what, static_cast<std::size_t>(from));
    return p == WString::npos ? -1 : static_cast<std::int32_t>(p);
}

std::int32_t Find(const WString& text, WChar what, std::int32_t from)
{
    if (from < 0 || static_cast<std::size_t>(from) > text.size())
        return -1;
    const std::size_t p = text.find(what, static_cast<std::size_t>(from));
    return p == WString::npos ? -1 : static_cast<std::int32_t>(p);
}

// The first ',', ')', ']', '>' and ' ' from a link's start (-1 each when
// absent); a mark at position 0 does not count.
struct Stops {
    std::int32_t comma, paren, bracket, angle, blank;

    Stops(const WString& text, std::int32_t from)
        : comma(Find(text, u',', from)), paren(Find(text, u')', from)), bracket(Find(text, u']', from)),
          angle(Find(text, u'>', from)), blank(Find(text, u' ', from))
    {
    }

    // Where an unbracketed link ends: the first closing mark, or the blank
    // before it; -1 when it runs to the end.
    std::int32_t End() const
    {
        std::int32_t w = -1;
        for (std::int32_t p : {comma, paren, bracket, angle})
            if (p >= 1 && (w < 0 || p < w))
                w = p;
        if (w >= 0)
            return blank >= 1 ? std::min(w, blank) : w;
        return blank >= 1 ? blank : -1;
    }
};

} // namespace

bool IsURL(const WString& text)
{
    // Built on the first call and only read afterwards, so calls can share it while each has its
    // own machine.
    static const std::vector<Inst> program = BuildProgram();
    PikeMachine machine(program);
    Captures caps;
    if (!machine.Match(text, caps))
        return false;
    const WString host = Group(text, caps, kHostBegin);
    const WString path = Group(text, caps, kPathBegin);
    const WString query = Group(text, caps, kQueryBegin);
    const WString fragment = Group(text, caps, kFragmentBegin);
    if (host.find(u'"') != WString::npos || path.find(u'&') != WString::npos || query.find(u'/') != WString::npos)
        return false;
    if (path.empty() && query.empty() && fragment.empty() && (text.empty() || text.back() != u'/'))
        return false;
    if (path.size() >= 4 && EndsWith(path, u".exe"))
        return false;
    // The classes already exclude blanks from host and path; this also refuses the other control
    // characters.
    if (HasBelowExclamation(host) || HasBelowExclamation(path))
        return false;
    return true;
}

void TextToken::DetectHyperlink()
{
    // A token with two or more links is left alone, and the scan below stops as soon as there are
    // two.
    if (linkRuns.size() > 1)
        return;
    const WString& text = GetText();
    const WString lower = LowerASCII(text);
    const std::int32_t length = static_cast<std::int32_t>(text.size());
    std::int32_t d = 0;
    std::int32_t f = FindURLStart(lower, d);
    while (f >= 0 && d >= 0 && d < length) {
        std::int32_t g = Find(lower, u"http:", d);
        if (g < 0)
            g = Find(lower, u"https:", d);
        const std::int32_t h = g >= 0 ? g : f;
        const bool bracketed =
            Find(lower, u"<http:", d) >= 0 || Find(lower, u"<https:", d) >= 0 || Find(lower, u"<www.", d) >= 0;
        const Stops stops(text, h);
        std::int32_t w = -1;
        if (bracketed && stops.angle >= 1)
            w = stops.blank >= 1 ? std::min(stops.angle, stops.blank) : stops.angle;
        else
            w = stops.End();
        const bool toEnd = w < 0;
        if (toEnd)
            w = length;
        // Link runs count from 1 and include both ends, while h and w are a start from 0 and an
        // end not included. With h = 0 and w = 9 the run is 1 to 9.
        const std::int32_t first = h + 1, last = w;
        for (const LinkRun& run : linkRuns) {
            const bool overlaps = (first >= run.first && first <= run.last) || (last >= run.first && last <= run.last) ||
                                  (run.first >= first && run.first <= last) || (run.last >= first && run.last <= last);
            // One overlap ends the whole scan, so links already on the token are kept and runs
            // never share characters.
            if (overlaps)
                return;
        }
        LinkRun run{first, last, lower.substr(static_cast<std::size_t>(h), static_cast<std::size_t>(w - h))};
        if (g < 0)
            run.target.insert(0, u"http://");
        // Only a link cut off by the end of its token can go on, and only in a text token on a
        // later row whose first character has the same font as the last one here.
        if (toEnd && next && rowNumber < next->rowNumber && next->type == kText) {
            const TextToken& q = next->AsText();
            const WString& s = q.GetText();
            if (!s.empty() && q.GetFontIDs().front() == GetFontIDs().back()) {
                const Stops following(s, 0);
                const bool bracketedEnd = bracketed && following.angle >= 1;
                std::int32_t W = following.End();
                if (W < 0)
                    W = static_cast<std::int32_t>(s.size());
                // Stays 0 unless the next text clearly continues the link: it closes the bracket
                // opened here, or its first piece ends in htm or html. "index.html for" gives W =
                // 10 and adds "index.html"; ordinary words add nothing.
                std::int32_t take = 0;
                if (bracketedEnd) {
                    take = following.angle;
                } else if (W >= 2 && s.size() >= 5) {
                    const WString head = LowerASCII(s.substr(0, static_cast<std::size_t>(W)));
                    if ((W > 2 && EndsWith(head, u"htm")) || (W >= 4 && EndsWith(head, u"html")))
                        take = W;
                    else if ((W > 3 && EndsWith(head, u"htm)")) || (W >= 5 && EndsWith(head, u"html)")))
                        take = W - 1;
                }
                if (take > 0) {
                    const WString piece = s.substr(0, static_cast<std::size_t>(take));
                    // Only the target grows; first and last still cover this token's characters
                    // alone. A bracketed piece keeps its case, unlike the rest of the target.
                    run.target += bracketedEnd ? piece : LowerASCII(piece);
                }
            }
        }
        if (!run.target.empty() && !EndsWith(run.target, u"/") && !EndsWith(run.target, u"htm") &&
            !EndsWith(run.target, u"html"))
            run.target += u'/';
        linkRuns.push_back(std::move(run));
        if (linkRuns.size() > 1 || toEnd)
            return;
        // Goes on behind the mark or blank that ended this link.
        d = w + 1;
        f = FindURLStart(lower, d);
    }
}

} // namespace Zorvane::Vexel
