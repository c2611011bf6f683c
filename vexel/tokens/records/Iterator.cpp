/*
 * Builds the function text for iterator error frames, spelling the element twice: as list element
 * and as allocator argument.
 */
#include "vexel/tokens/records/Iterator.h"

namespace Zorvane::Vexel::IteratorDetail {

std::string FunctionName(const char* element, const char* member)
{
    return std::string("Vexel::Iterator<class std::list<") + element + ",class std::allocator<" + element +
           "> > >::" + member;
}

} // namespace Zorvane::Vexel::IteratorDetail
