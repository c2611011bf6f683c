#pragma once

#include "quelm/Types.h"

// Tests on single UTF-16 code units and short texts that the tokenizer uses
// to tell numbers, amounts and dates from words. None of them throws or
// allocates, and any thread may call them. Positions are indexes into the
// whole text; a digit is '0'..'9' only, whatever the locale.
namespace Zorvane::Vexel {

// U+0000, tab, line feed, form feed, carriage return, space and no-break
// space (not the vertical tab).
bool IsSpaceChar(Quelm::WChar c);

// '$', U+00A2 to U+00A5 and U+20A0 to U+20B5.
bool IsCurrencySymbol(Quelm::WChar c);

// min(a, b) <= value <= max(a, b).
bool IsBetween(int value, int a, int b);
bool IsBetween(double value, double a, double b);

// 0 not a number, 1 a well-formed number (signs, currency symbols, percent,
// parentheses, digit grouping), 2 number-like text whose separators are
// irregular. Only 1 counts as a number. A negative start is 0; leading
// spaces are skipped only from start 0. decimalComma swaps the roles of '.'
// and ','.
int ClassifyNumber(const Quelm::WString& text, bool allowTrailingMinus, int start, bool decimalComma);

// For a text that IsNumberOrAmount accepted: exactly one decimal separator
// from start on, and hyphens only where a sign may stand. A negative start
// is 0.
bool CheckNumberPunctuation(const Quelm::WString& text, bool allowHyphens, int start, bool decimalComma);

// A number followed by "Eur" or "EUR", always read with the decimal comma.
bool IsCurrencyAmount(const Quelm::WString& text);

// ClassifyNumber gives 1 for these arguments, or IsCurrencyAmount holds.
bool IsNumberOrAmount(const Quelm::WString& text, bool allowTrailingMinus, int start, bool decimalComma);

// The spreadsheet serial day (1 is 1 January 1900, which counts as a leap
// year) of a date written as digits with two '/' and a year of 2 to 4
// digits (0..99 meaning 2000..2099), else -1. dateFormat 2 (british) reads
// the day first, every other value the month first. Reads no unit at or
// beyond length; trailing spaces are ignored.
int ParseNumericDate(int length, const Quelm::WChar* text, int dateFormat);

// True for the two runs of a date such as "March" and "3,": the day text is
// 2 to 4 units ending in ',' whose number is 1..31, and the month text's
// last word begins with an English month name (exact case).
bool IsDateWithMonthName(const Quelm::WString& month, const Quelm::WString& day);

} // namespace Zorvane::Vexel
