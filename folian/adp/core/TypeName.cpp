/*
 * Builds the template instance and member names used in error frames by joining the given strings.
 */
#include "folian/adp/core/TypeName.h"

namespace Zorvane::Folian::ADP::Detail {

std::string InstanceName(const char* templ, std::initializer_list<const char*> args)
{
    std::string name = templ;
    name += '<';
    bool first = true;
    for (const char* arg : args) {
        if (!first)
            name += ',';
        name += arg;
        first = false;
    }
    // With the argument "class A<int>", the result ends in "<int> >"; any other ending closes
    // without a blank.
    if (name.back() == '>')
        name += ' ';
    name += '>';
    return name;
}

std::string MemberName(const char* templ, std::initializer_list<const char*> args, const char* member)
{
    std::string name = InstanceName(templ, args);
    name += "::";
    name += member;
    return name;
}

} // namespace Zorvane::Folian::ADP::Detail
