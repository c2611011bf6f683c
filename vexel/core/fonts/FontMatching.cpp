/*
 * Finds a registered or standard font to stand for a given one. Matching by name tries rules for
 * well-known names, then scores the registered records by how many of their words occur in the
 * name, then tries a few more name rules. Matching by Font object picks a standard slot from its
 * properties and searches the registry only for script fonts. Both FontEnum functions hold the
 * font enumeration lock for the whole search; ScoreFontRecord writes into the record without
 * locking, so its caller must hold the lock for shared records.
 */
#include "vexel/core/fonts/FontMatching.h"

#include <algorithm>
#include <mutex>

#include "vexel/core/ErrorCodes.h"
#include "vexel/core/fonts/Font.h"
#include "vexel/core/fonts/FontRegistry.h"

namespace Zorvane::Vexel {

namespace {

using Quelm::WString;

bool Contains(const WString& text, const char16_t* part) { return text.find(part) != WString::npos; }
bool Contains(const WString& text, const WString& part) { return text.find(part) != WString::npos; }

// Returns true so that a rule can fill the outputs and answer in one statement.
bool Slot(int slot, WString& name, WString& face, WString& third)
{
    GetCommonFontData(slot, name, face, third);
    return true;
}

bool SymbolShortcut(WString& name, WString& face, WString& third)
{
    const auto& slots = GetStandardSlots();
    const auto it = slots.find(12);
    return Slot(it != slots.end() && it->second ? 12 : 4, name, face, third);
}

// Step by step as FontEnum_GetMatch answers, under the lock.
bool Match(const WString& fontName, bool keepNames, WString& name, WString& face, WString& third)
{
    WString s = fontName;
    // Five spaces replace the first "Extra", so it no longer counts as a word hit: ArialExtraBold
    // keeps only Arial and Bold. With keepNames the blanked text can also come back as the name.
    if (Contains(s, u"Extra") && !Contains(s, u"MT"))
        s.replace(s.find(u"Extra"), 5, u"     ");
    if (!keepNames && !s.empty() && Contains(s, u"ZapfDingbats"))
        return SymbolShortcut(name, face, third);

    static const std::pair<const char16_t*, int> kExact[] = {
        {u"Times-Roman", 0}, {u"Times-Bold", 1},    {u"Times-Italic", 2},       {u"Times-BoldItalic", 3},
        {u"Courier", 13},    {u"Courier-Bold", 14}, {u"Courier-Oblique", 15}, {u"Courier-BoldOblique", 16},
    };
    for (int i = 0; i < 4; ++i) {
        if (s == kExact[i].first)
            return Slot(kExact[i].second, name, face, third);
    }
    if (Contains(s, u"Helvetica")) {
        const bool bold = Contains(s, u"Bold"), oblique = Contains(s, u"Oblique");
        // Condensed names use slots 8 to 11, the others 4 to 7. Black counts as bold only among
        // the others: Helvetica-Black gives 5, Helvetica-Condensed-Black gives 8.
        if (Contains(s, u"Condensed"))
            return Slot(bold && oblique ? 11 : bold ? 9 : oblique ? 10 : 8, name, face, third);
        if (bold || Contains(s, u"Black"))
            return Slot(oblique ? 7 : 5, name, face, third);
        return Slot(oblique ? 6 : 4, name, face, third);
    }
    for (int i = 4; i < 8; ++i) {
        if (s == kExact[i].first)
            return Slot(kExact[i].second, name, face, third);
    }
    if (!keepNames) {
        // The numbered Wingdings must be tested before plain Wingdings, whose name they contain,
        // because they take the shortcut and not a fixed slot 12. The rfind at position 0 is a
        // prefix test.
        if (Contains(s, u"+Symbol") || s.rfind(u"Symbol", 0) == 0 || Contains(s, u"Wingdings3") ||
            Contains(s, u"Wingdings.3") || Contains(s, u"Wingdings2") || Contains(s, u"Wingdings.2"))
            return SymbolShortcut(name, face, third);
        if (Contains(s, u"Wingdings"))
            return Slot(12, name, face, third);
        if (Contains(s, u"Webdings"))
            return SymbolShortcut(name, face, third);
    }

    const std::vector<FontRecordPtr>& records = GetRegisteredFonts();
    for (const FontRecordPtr& record : records) {
        ScoreFontRecord(*record, s);
        // A score of 0 takes the record out of the selection below.
        if (Contains(record->name, u"Gothic"))
            record->score = 0;
    }
    const FontRecord* best = nullptr;
    for (const FontRecordPtr& record : records) {
        if (record->score == 0 || !record->eligible)
            continue;
        // The highest score wins, then the fewest misses, then the earlier record. For ArialBold,
        // the words Arial, Bold score 2 and beat Arial alone with 1; Arial, Bold, Narrow also
        // scores 2 but loses by its miss.
        if (!best || record->score > best->score) {
            best = record.get();
        } else if (record->score == best->score && record->misses < best->misses &&
                   !(Contains(record->name, u"Goudy") && Contains(s, u"Goudy") && Contains(record->name, u"Stout") &&
                     !Contains(s, u"Stout"))) {
            best = record.get();
        }
    }
    bool noMatch = false;
    if (best) {
        // One hit against two or more misses is too weak for a record with the word Old. Setting
        // noMatch also skips the name rules below.
        if (best->score == 1 && best->misses > 1 &&
            std::find(best->words.begin(), best->words.end(), WString(u"Old")) != best->words.end()) {
            noMatch = true;
        } else {
            name = best->name;
            face = best->faceName;
            third = best->third;
            return true;
        }
    }
    if (!noMatch) {
        if (Contains(s, u"FuturaMdCnBT") || Contains(s, u"EGEGBF+MyriadMM_700_600_") ||
            Contains(s, u"EGEPGJ+MyriadMM_830_600_"))
            return Slot(5, name, face, third);
        // The longer names come first because each contains the next; with Frutiger first, the
        // bold ones would get slot 4.
        if (Contains(s, u"Frutiger-BoldItalic"))
            return Slot(7, name, face, third);
        if (Contains(s, u"Frutiger-Bold"))
            return Slot(5, name, face, third);
        if (Contains(s, u"Frutiger"))
            return Slot(4, name, face, third);
        if (Contains(s, u"Sabon")) {
            const bool bold = Contains(s, u"Bold"), italic = Contains(s, u"Italic");
            return Slot(bold && italic ? 3 : bold ? 1 : italic ? 2 : 0, name, face, third);
        }
    }
    if (!keepNames)
        return false;
    // A symbol name may still set the outputs; its answer is not used.
    Match(s, false, name, face, third);
    // Assigned after the inner call, so only third can keep what that call set. The inner call
    // passes false for keepNames and so cannot recurse again.
    name = s;
    face = s;
    return true;
}

} // namespace

void ScoreFontRecord(FontRecord& record, const WString& s)
{
    record.score = 0;
    record.misses = 0;
    record.eligible = false;
    const std::vector<WString>& words = record.words;
    if (s.empty() || words.empty())
        return;
    std::size_t first = 0;
    // A leading MS, MT or MV, and a UI right after it, count neither as hit nor as miss: for MS,
    // Reference, Sans the scoring starts at Reference.
    if (words[0] == u"MS" || words[0] == u"MT" || words[0] == u"MV") {
        first = 1;
        if (words.size() > 1 && words[1] == u"UI")
            first = 2;
    }
    if (first >= words.size())
        return;
    const WString& g = words[first];
    // The first counted word is mandatory; without it the record stays ineligible. Words match as
    // substrings, so the extra tests turn away chance hits such as Berlin in Berling, or New in
    // News.
    if (!Contains(s, g) || (g == u"Italic" && !Contains(s, u" Italic")) ||
        (g == u"RomanC" && Contains(s, u"RomanCondensed")) || (g == u"Berlin" && Contains(s, u"Berling")) ||
        (g == u"New" && Contains(s, u"News") && !Contains(record.name, u"News")))
        return;
    record.score = 1;
    record.eligible = true;
    for (std::size_t i = first + 1; i < words.size(); ++i) {
        if (Contains(s, words[i]))
            ++record.score;
        else
            ++record.misses;
    }
}

bool FontEnum_GetMatch(const WString& fontName, bool keepNames, WString& name, WString& face, WString& third)
{
    // A std::mutex cannot be locked twice by one thread, so Match calls itself and never this
    // function.
    std::lock_guard<std::mutex> lock(GetFontEnumLock());
    return Match(fontName, keepNames, name, face, third);
}

void FontEnum_GetBestMatch(const Font* font, bool alternative, WString& name, WString& face, WString& third)
{
    if (!font)
        Raise(wrongParam, "Vexel::FontEnum_GetBestMatch", 2521);
    std::lock_guard<std::mutex> lock(GetFontEnumLock());
    const bool bold = Contains(font->name, u"Bold");
    const bool italic = font->italic;
    const auto& slots = GetStandardSlots();
    const auto unicode = slots.find(12);
    if (alternative && unicode != slots.end() && unicode->second) {
        GetCommonFontData(12, name, face, third);
        return;
    }
    if (font->fixedPitch) {
        // Bold adds 1 and italic 2, so bold italic gives 16, the slot of Courier-BoldOblique
        // above.
        GetCommonFontData(13 + (bold ? 1 : 0) + (italic ? 2 : 0), name, face, third);
        return;
    }
    if (font->script) {
        const FontRecord* first = nullptr;
        const FontRecord* freestyle = nullptr;
        const FontRecord* vladimir = nullptr;
        for (const FontRecordPtr& record : GetRegisteredFonts()) {
            if (!first && Contains(record->name, u"Script"))
                first = record.get();
            // This name beats the others wherever it stands in the registry: all three candidates
            // are set to it and the search ends.
            if (record->name == u"Brush Script MT") {
                first = freestyle = vladimir = record.get();
                break;
            }
            if (record->name == u"Freestyle Script")
                freestyle = record.get();
            if (record->name == u"Vladimir Script")
                vladimir = record.get();
        }
        const FontRecord* answer = freestyle ? freestyle : vladimir ? vladimir : first;
        if (answer) {
            name = answer->name;
            face = answer->faceName;
            third = answer->third;
        } else {
            // Without a registered script font the answer is slot 2 or 3, those of Times-Italic
            // and Times-BoldItalic.
            GetCommonFontData(2 + (bold ? 1 : 0), name, face, third);
        }
        return;
    }
    // Serif fonts use slots 0 to 3, the others 4 to 7: bold italic without serifs is 2 + 1 + 4 =
    // 7.
    GetCommonFontData((italic ? 2 : 0) + (bold ? 1 : 0) + (font->serif ? 0 : 4), name, face, third);
}

} // namespace Zorvane::Vexel
