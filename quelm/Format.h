#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "quelm/Types.h"

namespace Zorvane::Quelm {

// Imbues a formatting stream (and its buffer) with a fresh classic "C"
// locale, so that numbers never follow the process's regional settings.
void ImbueClassicLocale(std::ios& stream);
void ImbueClassicLocale(std::wios& stream);

} // namespace Zorvane::Quelm

namespace Zorvane {

// Values as wide text for error data, always in the classic locale.
Quelm::WString ToWString(bool value);
Quelm::WString ToWString(unsigned char value); // a number, never a character
Quelm::WString ToWString(signed char value);
Quelm::WString ToWString(unsigned short value);
Quelm::WString ToWString(short value);
Quelm::WString ToWString(int value);
Quelm::WString ToWString(unsigned int value);
Quelm::WString ToWString(long value);
Quelm::WString ToWString(unsigned long value);
Quelm::WString ToWString(long long value);
Quelm::WString ToWString(unsigned long long value);
// %.15g: the shorter of fixed and exponent notation, trailing zeros dropped.
Quelm::WString ToWString(double value);
Quelm::WString ToWString(const Quelm::WChar* value); // null gives ""
Quelm::WString ToWString(const Quelm::WString& value);
// Each byte becomes the character of the same code (ISO 8859-1).
Quelm::WString ToWString(const std::string& value);
Quelm::WString ToWString(const char* value); // null gives ""

// The classic-locale narrow forms behind the overloads above, for writers
// of numeric text.
std::string ToNarrowString(long long value);
std::string ToNarrowString(unsigned long long value);
std::string ToNarrowString(double value);

} // namespace Zorvane
