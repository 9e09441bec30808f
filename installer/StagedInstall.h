#pragma once

#include "installer/JobFailure.h"
#include "installer/SetupProgram.h"
#include "platform/files/PrivateTempFolder.h"

#include <optional>
#include <string>
#include <vector>

namespace pivrel {

// The new installation made whole in a private folder inside the install
// folder before anything there changes: room found for all of it, the
// package unpacked, the client's libraries checked, "Uninstall" written beside
// it, and nothing in the install folder in the way of its entries. Only then
// does it move into place. The private folder goes with the object. Job thread.
class StagedInstall {
public:
    // Makes the install folder when missing. No failure when the installation
    // is ready to move; otherwise nothing of it is left (a folder it made is
    // removed again).
    JobFailure Stage(const SetupProgram &program, const std::string &folder);
    bool Ready() const { return staging_.has_value(); }

    // Moves the staged entries into the install folder. No failure when all
    // moved; otherwise what moved before stays.
    JobFailure MoveIntoPlace();

    // Takes back what this run put into the install folder: the entries it did
    // not hold before, and the folder when this run made it and it is empty
    // then. Whatever was there before stays, even where it was replaced.
    void Withdraw();

private:
    JobFailure StageInside(const SetupProgram &program);

    std::string folder_;
    bool madeFolder_ = false;
    std::optional<PrivateTempFolder> staging_;
    std::vector<std::string> created_; // top-level names the folder did not hold before the move
};

} // namespace pivrel
