#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Zorvane::Folian::ADP {
class Document;
} // namespace Zorvane::Folian::ADP

namespace Zorvane::Folian::DAL::Helpers {

class Fonts;

namespace Testing {

// The text one page shows: its content, the form XObjects it draws and the
// normal appearances of its annotations that are not hidden, each shown
// code through the font object of the font in force. Text in Type 3 glyph
// procedures is not text of the page. Characters are kept apart by how a
// text extractor may treat them: shown with render mode 3 (invisible), or
// with the glyph's origin and advance wholly outside the crop box.
struct PageText {
    std::u16string Text;      // visible and on the page
    std::u16string Invisible; // render mode 3, on the page
    std::u16string OffPage;   // any render mode
    // The part of Text and Invisible shown with fonts without a ToUnicode
    // CMap (Type 3 fonts included), whose text comes from the encoding,
    // glyph names or CIDs.
    std::u16string WithoutToUnicode;
    long CodesWithoutToUnicode = 0;
    // The part of Text and Invisible shown by annotation appearances, and
    // the annotations (not Link or Popup) that a viewer may draw from their
    // values instead: without a normal appearance stream, or any field
    // widget when the form asks for NeedAppearances.
    std::u16string FromAnnotations;
    long RedrawnAnnotations = 0;
    // Shown codes, and codes whose font has no Unicode text for them.
    long Codes = 0, Unmapped = 0;
    // Content that fails to parse, fonts that fail to build: "what: code".
    std::vector<std::string> Failures;
};

// Every page of the document in page-tree order (pages reached through the
// low-level objects, Resources, MediaBox and CropBox inherited), each
// through the given font cache.
std::vector<PageText> WalkPageText(ADP::Document& document, Fonts& fonts);

} // namespace Testing
} // namespace Zorvane::Folian::DAL::Helpers
