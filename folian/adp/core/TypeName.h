#pragma once

#include <initializer_list>
#include <string>

// Error frames name template instances the way the library's first platform
// spelled them: "class " before each class argument, "," between arguments,
// and a blank between two closing brackets ("> >"). Every typed class says
// its own name through a static TypeName(); templates compose theirs here.

namespace Zorvane::Folian::ADP::Detail {

// "<templ><arg1,arg2...>" with the closing-bracket rule; templ is written
// as given (for a type name it starts with "class ").
std::string InstanceName(const char* templ, std::initializer_list<const char*> args);

// InstanceName followed by "::" and the member ("operator ->", a
// constructor name ...), for the function name of a frame.
std::string MemberName(const char* templ, std::initializer_list<const char*> args, const char* member);

} // namespace Zorvane::Folian::ADP::Detail
