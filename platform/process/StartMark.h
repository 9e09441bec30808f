#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pivrel {

// Every process this one starts carries an environment entry naming this
// process, and passes it on to what it starts in turn (an adb command's
// forked server keeps it). It tells the processes we started from those of
// the same program that the user runs apart from us.

// "NAME=VALUE": the entry our children get, the same for the life of this process.
const std::string &StartMarkEntry();

// The environment for a child: ours, with a mark we inherited replaced by our own.
std::vector<std::string> MarkedEnvironment();

// True when the process's environment holds our mark. False when it cannot
// be read (another user's, or gone).
bool CarriesStartMark(pid_t pid);

} // namespace pivrel
