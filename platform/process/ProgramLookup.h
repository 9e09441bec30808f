#pragma once

#include <string>

namespace pivrel {

// The program a command line names, looked up the way the client's command
// lines expect: a name with a "/" stands as it is; a bare name is taken from
// the program folder when an executable file of that name lies there, and
// otherwise left bare for the search along PATH.
std::string ResolveProgram(const std::string &name, const std::string &programFolder);

} // namespace pivrel
