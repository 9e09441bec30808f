#pragma once

#include "shell/main/BrandGuideSteps.h"

#include <QObject>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace pivrel {

class TMainForm;

// The waiting page's brand guide: the brand choice, the steps of the chosen
// brand with their pictures from the wizard folder, and the popup that offers
// online help after a minute on one step. Binds the page's buttons and
// FeedbackTimer when made; a child of the form; user-interface thread.
class BrandGuide : public QObject {
    Q_OBJECT
public:
    // brands: the guide file's content, read again at every click and
    // outliving the guide. wizardFolder: where the pictures are.
    BrandGuide(TMainForm &form, const nlohmann::ordered_json &brands, std::string wizardFolder);

    // The help popup's confirm button; fired only when assigned.
    std::function<void()> OnFeedback;

    void WaitHelpBtnClick();
    void WaitNextBtnClick();
    void WaitWizardNextBtnClick();
    void WaitWizardPreviousBtnClick();
    void FeedbackTimerTimer();
    void FeedbackTimerBackBtnClick();

    const std::string &WizardBrand() const { return wizardBrand_; }
    long long StepIndex() const { return stepIndex_; }

private:
    // Shows the step a move leads to, or leaves the guide for the panel it names.
    void Follow(const GuideMove &move);
    void ShowStep(long long index);
    void RestartTimer();

    TMainForm &form_;
    const nlohmann::ordered_json &brands_;
    const std::string wizardFolder_;
    std::string wizardBrand_; // the brand last chosen with the brand choice's next button
    long long stepIndex_ = 0; // the step shown, from 0
};

} // namespace pivrel
