#pragma once

#include <string>

namespace pivrel {

// The program file a command line's first token stands for, looked up the
// way the client's command lines expect (the program folder first, as the
// platform this design comes from searches it):
// - a name with a "/" stands as it is;
// - a bare name is the executable file of that name in programFolder when one
//   lies there, else the first executable file of that name along PATH;
// - empty when there is none.
std::string FindProgram(const std::string &name, const std::string &programFolder);

} // namespace pivrel
