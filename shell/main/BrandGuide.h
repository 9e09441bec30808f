#pragma once

#include "shell/main/BrandGuideSteps.h"

#include <QObject>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace pivrel {

class PictureBox;
class Popup;
struct MainFormControls;

// The widgets of the waiting page's brand guide and of its help popup.
struct BrandGuideControls {
    QFrame *WaitPrimaryPanel = nullptr;
    QPushButton *WaitHelpBtn = nullptr;
    QFrame *WaitBrandPanel = nullptr;
    QComboBox *WaitBrandComboBox = nullptr;
    QPushButton *WaitNextBtn = nullptr;
    QFrame *WaitWizardPanel = nullptr;
    QLabel *WaitWizardStepLabel = nullptr;
    QLabel *WaitWizardInfoLabel = nullptr;
    PictureBox *WaitWizardImage = nullptr;
    QPushButton *WaitWizardPreviousBtn = nullptr;
    QPushButton *WaitWizardNextBtn = nullptr;
    Popup *FeedbackTimerPopup = nullptr;
    QPushButton *FeedbackTimerBackBtn = nullptr;
    QPushButton *FeedbackTimerNeedBtn = nullptr;
    QTimer *FeedbackTimer = nullptr;
};

// The brand guide's share of the main window's controls.
BrandGuideControls BrandGuideControlsOf(const MainFormControls &form);

// The waiting page's brand guide: the brand choice, the steps of the chosen
// brand with their pictures from the wizard folder, and the popup that offers
// online help after a minute on one step. Binds the page's buttons and
// FeedbackTimer when made; user-interface thread.
class BrandGuide : public QObject {
    Q_OBJECT
public:
    // brands: the guide file's content, read again at every click and
    // outliving the guide. wizardFolder: where the pictures are. The brand
    // choice is filled first: without a brand the help button is hidden.
    BrandGuide(const BrandGuideControls &controls, const nlohmann::ordered_json &brands, std::string wizardFolder,
               QObject *parent);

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

    const BrandGuideControls ui_;
    const nlohmann::ordered_json &brands_;
    const std::string wizardFolder_;
    std::string wizardBrand_; // the brand last chosen with the brand choice's next button
    long long stepIndex_ = 0; // the step shown, from 0
};

} // namespace pivrel
