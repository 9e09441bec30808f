/*
 * Reads a brand's steps out of the parsed guide file and works out where the guide's next and
 * previous buttons lead, without touching any widget. StepsOf finds a brand's array once for both
 * the count and the step lookup, so an unknown brand and a value that is not an array both count
 * as no steps. GuidePicturePath joins a picture name to the wizard folder and accepts it only when
 * it lies inside that folder, judged first by its text and then by where the file system resolves
 * both paths.
 */
#include "shell/main/BrandGuideSteps.h"

#include <filesystem>
#include <system_error>

namespace pivrel {
namespace {

// A null result covers every case without steps: the root is not an object, the brand is not one
// of its members, or the brand's value is not an array.
const nlohmann::ordered_json *StepsOf(const nlohmann::ordered_json &brands, const std::string &brand)
{
    if (!brands.is_object())
        return nullptr;
    const auto found = brands.find(brand);
    if (found == brands.end() || !found->is_array())
        return nullptr;
    return &*found;
}

std::string TextMember(const nlohmann::ordered_json &step, const char *name)
{
    // A step that is not an object, or a member that is absent or not a string, gives an empty
    // text.
    if (!step.is_object())
        return {};
    const auto found = step.find(name);
    return found != step.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

std::size_t GuideStepCount(const nlohmann::ordered_json &brands, const std::string &brand)
{
    const nlohmann::ordered_json *steps = StepsOf(brands, brand);
    return steps ? steps->size() : 0;
}

GuideStep GuideStepAt(const nlohmann::ordered_json &brands, const std::string &brand, long long index)
{
    const nlohmann::ordered_json *steps = StepsOf(brands, brand);
    // The negative check comes before the unsigned cast, so a negative index cannot wrap into a
    // huge value; with 3 steps, index 3 gives an empty step.
    if (!steps || index < 0 || static_cast<unsigned long long>(index) >= steps->size())
        return {};
    const nlohmann::ordered_json &step = (*steps)[static_cast<std::size_t>(index)];
    return {TextMember(step, "txt"), TextMember(step, "img")};
}

std::string GuideStepCaption(long long number, std::size_t count)
{
    return "Step " + std::to_string(number) + "/" + std::to_string(count);
}

std::optional<std::string> GuidePicturePath(const std::string &wizardFolder, const std::string &fileName)
{
    namespace fs = std::filesystem;
    if (fileName.empty() || fileName.front() == '/' || fileName.find('\0') != std::string::npos)
        return std::nullopt;
    const fs::path relative(fileName);
    const fs::path name = relative.filename();
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    // A ".." part is refused even where it would lead back inside, as in "a/../b.png".
    for (const fs::path &part : relative)
        if (part == "..")
            return std::nullopt;
    // Joins with exactly one slash: folder "w" or "w/" with name "p.png" both give "w/p.png".
    const std::string path =
        wizardFolder.empty() || wizardFolder.back() == '/' ? wizardFolder + fileName : wizardFolder + "/" + fileName;
    // A link inside the folder may still lead out of it: compare where both really lead.
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(wizardFolder.empty() ? fs::path(".") : fs::path(wizardFolder), error);
    if (error)
        return std::nullopt;
    const fs::path target = fs::weakly_canonical(path, error);
    if (error)
        return std::nullopt;
    // Taken relative to the resolved folder, a path inside starts with a name; the folder itself
    // gives "." and a path outside starts with "..", and both are refused.
    const fs::path inside = target.lexically_relative(folder);
    if (inside.empty() || inside == "." || *inside.begin() == "..")
        return std::nullopt;
    return path;
}

GuideMove GuideNext(long long index, std::size_t count)
{
    // With count 0 the bound is -1, so index 0 already leaves for the waiting page; with 3 steps,
    // index 1 moves to index 2 with the caption "Step 3/3".
    if (index >= static_cast<long long>(count) - 1)
        return {GuideLeave::ToWaiting, index, {}};
    return {GuideLeave::Stay, index + 1, GuideStepCaption(index + 2, count)};
}

GuideMove GuidePrevious(long long index, std::size_t count)
{
    if (index == 0)
        return {GuideLeave::ToBrandChoice, index, {}};
    // The counter shows the old index, which is the 1-based number of the step shown next.
    return {GuideLeave::Stay, index - 1, GuideStepCaption(index, count)};
}

} // namespace pivrel
