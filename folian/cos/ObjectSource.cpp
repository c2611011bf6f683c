/*
 * Gives the abstract ObjectSource interface its out-of-line virtual destructor.
 */
#include "folian/cos/ObjectSource.h"

namespace Zorvane::Folian::COS {

ObjectSource::~ObjectSource() = default;

} // namespace Zorvane::Folian::COS
