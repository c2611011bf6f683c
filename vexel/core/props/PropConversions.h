#pragma once

#include <cstdint>
#include <set>

#include "quelm/Types.h"

namespace Zorvane::Vexel {

// Keyword sets of the options file; each value is the keyword's position.
// Setters compare them as unsigned numbers, so any 32-bit value can be held.
enum class OCRMode : std::uint32_t { Auto, Enabled, Disabled };
enum class R2VMode : std::uint32_t { Auto, Enabled, Disabled };
enum class VGTablesMode : std::uint32_t { Auto, Enabled, Disabled };
enum class DecompositionMode : std::uint32_t { Legacy, Std };
enum class RecognitionMode : std::uint32_t { Legacy, Std, Accurate };
enum class FormConversionMethod : std::uint32_t { Ignore, AsControl, AsBitmap };
enum class PageMarginsMode : std::uint32_t { Calculate, UseDefault, UseCustom };
enum class ImageSizeMainParam : std::uint32_t { SPI, Width, Height };
enum class LineFeedsMode : std::uint32_t { Default, Weak, Min };
enum class TextFileEncoding : std::uint32_t { ASCII, ASCIIExtended, UTF8, UTF16LE, UTF16BE };
enum class TextNewLineFormat : std::uint32_t { PlatformDefault, LF, CRLF };
enum class DateFormat : std::uint32_t { Auto, American, British, ISO8601 };
enum class ResImageFormat : std::uint32_t { JPEG, GIF, PNG };
enum class GlyphMetricsSource : std::uint32_t { TextMatrix, FontAccurateOnly, FontAny };
enum class ColorModelSpace : std::uint32_t { GsGamma_1_8, GsGamma_2_2, SRGB, AdobeRGB, AppleRGB };

// Identifiers of the OCR language table ("eng" is 8).
using LanguageSet = std::set<std::int32_t>;

// Text of a leaf element to a typed value, never trimmed. The target is
// written only on success (the language set is emptied first). Failures
// raise from "Zorvane::Vexel::StrToProp" with the text in Data1:
// "Vexel::wrongFormat" for a bool or number that does not parse or fit,
// "Vexel::inconsistency" for a word outside its keyword set,
// "Vexel::wrongParam" (Data1 the item) for a language list. An empty number
// text is refused by the base library's parser ("Quelm::wrongParam").
// Numbers beyond 32 bits are held at the 32-bit limits first, so
// "4294967295" reads as 2147483647 for every integer target.
void StrToProp(const Quelm::WString& text, bool& value);
void StrToProp(const Quelm::WString& text, std::int32_t& value);
void StrToProp(const Quelm::WString& text, std::uint8_t& value);
void StrToProp(const Quelm::WString& text, std::uint16_t& value);
void StrToProp(const Quelm::WString& text, std::uint32_t& value);
void StrToProp(const Quelm::WString& text, double& value);
void StrToProp(const Quelm::WString& text, OCRMode& value);
void StrToProp(const Quelm::WString& text, R2VMode& value);
void StrToProp(const Quelm::WString& text, VGTablesMode& value);
void StrToProp(const Quelm::WString& text, DecompositionMode& value);
void StrToProp(const Quelm::WString& text, RecognitionMode& value);
void StrToProp(const Quelm::WString& text, FormConversionMethod& value);
void StrToProp(const Quelm::WString& text, PageMarginsMode& value);
void StrToProp(const Quelm::WString& text, ImageSizeMainParam& value);
void StrToProp(const Quelm::WString& text, LineFeedsMode& value);
void StrToProp(const Quelm::WString& text, TextFileEncoding& value);
void StrToProp(const Quelm::WString& text, TextNewLineFormat& value);
void StrToProp(const Quelm::WString& text, DateFormat& value);
void StrToProp(const Quelm::WString& text, ResImageFormat& value);
void StrToProp(const Quelm::WString& text, GlyphMetricsSource& value);
void StrToProp(const Quelm::WString& text, ColorModelSpace& value);
void StrToProp(const Quelm::WString& text, LanguageSet& value);

// Reads a keyword of `words` (exact comparison, first match); the shared
// body of the keyword overloads, also used by the template records'
// keyword sets.
std::uint32_t StrToKeyword(const Quelm::WString& text, const char16_t* const* words, std::uint32_t count);

// Numbers as text in the classic locale; doubles as %.15g.
Quelm::WString ToPropStr(std::int32_t value);
Quelm::WString ToPropStr(std::uint32_t value);
Quelm::WString ToPropStr(double value);

inline double TwipsToPoints(std::int32_t twips) { return twips * 0.05; }

// The name rule of option sets, table structures, spreadsheets and
// matchers: not empty, no unit below U+0020, neither end a space or a
// no-break space.
bool IsValidName(const Quelm::WString& name);

} // namespace Zorvane::Vexel
