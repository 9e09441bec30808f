#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>

namespace pivrel {

// The steps of the brand guide as "brand.cfg" holds them: one member per
// brand, each an array of {"txt": text, "img": picture file name}.
struct GuideStep {
    std::string Text;  // empty when absent or not a text
    std::string Image; // empty when absent or not a text
};

// Number of steps of a brand; 0 when the brand is unknown or its value is not an array.
// Brand names are member names as they stand, never a path.
std::size_t GuideStepCount(const nlohmann::ordered_json &brands, const std::string &brand);

// Step index (from 0) of a brand; empty texts when the step does not exist.
GuideStep GuideStepAt(const nlohmann::ordered_json &brands, const std::string &brand, long long index);

// The step counter: "Step <number>/<count>".
std::string GuideStepCaption(long long number, std::size_t count);

// The picture file of a step: wizardFolder joined with fileName, a path
// relative to that folder (sub-folders allowed). Nothing when fileName is
// empty, absolute, names a folder, holds a ".." part or a NUL, or when the
// file, through links, lies outside the folder. Reads the file system.
std::optional<std::string> GuidePicturePath(const std::string &wizardFolder, const std::string &fileName);

// Where a click on the guide's next or previous button leads.
enum class GuideLeave { Stay, ToWaiting, ToBrandChoice };

struct GuideMove {
    GuideLeave Leave = GuideLeave::Stay;
    long long Index = 0; // the step shown next, when staying
    std::string Caption; // the step counter, when staying
};

// Next from step index of count steps: past the last step (or with no steps)
// the guide ends; otherwise the following step.
GuideMove GuideNext(long long index, std::size_t count);
// Previous from step index: the first step goes back to the brand choice.
GuideMove GuidePrevious(long long index, std::size_t count);

} // namespace pivrel
