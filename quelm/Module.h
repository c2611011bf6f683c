#pragma once

#include <locale.h>
#include <string>

#include "quelm/Errors.h"

namespace Zorvane::Quelm {

// Reference-counted start and stop of the base library. They return their
// failures instead of throwing; an empty list is success.
Errors Initialize();
Errors UnInitialize();
bool IsInitialized();

// The classic "C" locale the number parsers use; raises
// "Quelm::notInitialized" while the library is not initialised. Takes no lock.
locale_t GetStdLocale();

} // namespace Zorvane::Quelm

namespace Zorvane {

// How the PDF library names itself in documents it makes.
std::string GetProducerString();

} // namespace Zorvane
