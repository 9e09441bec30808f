// "wizard/brand.cfg": the brand guide's steps and their pictures.
#include "shell/main/BrandGuideSteps.h"
#include "fuzz/FuzzCheck.h"
#include "shell/json/LenientJson.h"

#include <algorithm>

using namespace pivrel;

namespace {
// Caps on how much of one input is walked; brands after the 32nd and indices above 32 are not
// checked.
constexpr std::size_t kMaxBrands = 32;
constexpr long long kMaxSteps = 32;
// Every accepted picture path must begin with this folder, and what follows it must equal the
// step's Image exactly.
const std::string kWizardFolder = "/opt/Pivrel/wizard/";

// True when a relative path has a ".." part.
bool LeavesTheFolder(const std::string &relative)
{
    // Walks the parts between slashes. Because start may equal size(), a trailing empty part is
    // also looked at. For example, "a/.." tests "a" and then "..", and returns true.
    std::size_t start = 0;
    while (start <= relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        if (relative.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    nlohmann::ordered_json brands;
    ParseKeepingPrefix(fuzz::Text(data, size), brands);
    if (!brands.is_object())
        return 0;
    std::size_t brandsSeen = 0;
    for (const auto &brand : brands.items()) {
        if (++brandsSeen > kMaxBrands)
            break;
        const std::size_t count = GuideStepCount(brands, brand.key());
        // The index runs from -1 to one past the last step, so GuideStepAt is also tried on
        // indices out of range. For example, a count of 3 tries -1, 0, 1, 2 and 3.
        for (long long index = -1; index <= std::min<long long>(static_cast<long long>(count), kMaxSteps); ++index) {
            const GuideStep step = GuideStepAt(brands, brand.key(), index);
            if (const auto path = GuidePicturePath(kWizardFolder, step.Image)) {
                const std::string name = path->substr(kWizardFolder.size());
                fuzz::Require(path->rfind(kWizardFolder, 0) == 0 && name == step.Image, "a picture is in the folder");
                fuzz::Require(!name.empty() && name.front() != '/' && name.find('\0') == std::string::npos &&
                                  !LeavesTheFolder(name),
                              "and nowhere else");
            }
            // Moves are checked only from steps that exist.
            if (index < 0 || static_cast<std::size_t>(index) >= count)
                continue;
            // Only a move that stays in the guide has to land on an existing step; a move that
            // leaves the guide makes no promise about its Index.
            for (const GuideMove &move : {GuideNext(index, count), GuidePrevious(index, count)})
                if (move.Leave == GuideLeave::Stay)
                    fuzz::Require(move.Index >= 0 && static_cast<std::size_t>(move.Index) < count,
                                  "from a step the guide moves to an existing step");
        }
    }
    return 0;
}
