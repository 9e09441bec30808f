/*
 * Supplies the unpackaged answer to AppPackage: one shared object whose lookups come back empty
 * and whose requests do nothing.
 */
#include "AppPackage.h"

namespace pivrel {

namespace {
class Unpackaged final : public AppPackage {
public:
    std::string FullName() override { return {}; }
    void RegisterRestart(const std::string &, unsigned) override {}
    std::optional<StartupTaskState> LookUpStartupTask(const std::string &) override { return std::nullopt; }
    void RequestEnableStartupTask(const std::string &) override {}
    void DisableStartupTask(const std::string &) override {}
};
} // namespace

AppPackage &NotPackaged()
{
    // Built on the first call and shared by every caller for the life of the process.
    static Unpackaged unpackaged;
    return unpackaged;
}

} // namespace pivrel
