#pragma once

#include <string>

namespace pivrel {

// Shows text in a small message window and returns once the user has closed
// it. Where there is no desktop to show it on (a terminal without a display,
// the offscreen platform) it returns at once. It makes the application object
// the window needs: none may exist yet.
void ShowSetupMessage(int &argc, char **argv, const std::string &text);

} // namespace pivrel
