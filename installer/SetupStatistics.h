#pragma once

#include "installer/SetupTexts.h"

#include <string>

namespace pivrel {

// The installer's statistics request to the service's path ("/stat/install/"
// and so on), waiting for its end, which comes within a few seconds; every
// failure is ignored. Any thread but the user-interface thread of a shown window.
void PostStatistics(const std::string &path, const SetupTexts &texts);

} // namespace pivrel
