/*
 * Holds the non-template helpers behind the geometry templates, which build names for error frames
 * and raise errors with the offending numbers as text.
 */
#include "quelm/Geometry.h"

#include "quelm/Format.h"

namespace Zorvane::Quelm::GeometryDetail {

std::string InstanceName(const char* templ, const char* arg1, const char* arg2,
                         const char* member)
{
    std::string name = "Zorvane::Quelm::";
    name += templ;
    name += '<';
    name += arg1;
    // A null arg2 means one template argument: "Size" with "A" gives
    // "Zorvane::Quelm::Size<A>::Size" when member is "Size".
    if (arg2) {
        name += ',';
        name += arg2;
    }
    name += ">::";
    name += member;
    return name;
}

void RaiseCoefficients(ErrorCode code, const char* function, int line, double a, double b,
                       double c, double d)
{
    Raise(ErrorData(code), function, line, ToWString(a), ToWString(b), ToWString(c),
          ToWString(d));
}

void RaiseAngle(const char* function, int line, std::uint16_t degrees)
{
    Raise(ErrorData(wrongParam), function, line, ToWString(static_cast<unsigned>(degrees)));
}

} // namespace Zorvane::Quelm::GeometryDetail
