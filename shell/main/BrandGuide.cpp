#include "shell/main/BrandGuide.h"

#include "platform/files/FileIo.h"
#include "shell/main/BrandGuideSteps.h"
#include "shell/ui/MainFormControls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include <utility>

namespace pivrel {

namespace {
// Far above any guide picture; a larger file is not read into memory.
constexpr std::size_t kMaxPictureBytes = 32 << 20;
} // namespace

BrandGuideControls BrandGuideControlsOf(const MainFormControls &form)
{
    return {.WaitPrimaryPanel = form.WaitPrimaryPanel,
            .WaitHelpBtn = form.WaitHelpBtn,
            .WaitBrandPanel = form.WaitBrandPanel,
            .WaitBrandComboBox = form.WaitBrandComboBox,
            .WaitNextBtn = form.WaitNextBtn,
            .WaitWizardPanel = form.WaitWizardPanel,
            .WaitWizardStepLabel = form.WaitWizardStepLabel,
            .WaitWizardInfoLabel = form.WaitWizardInfoLabel,
            .WaitWizardImage = form.WaitWizardImage,
            .WaitWizardPreviousBtn = form.WaitWizardPreviousBtn,
            .WaitWizardNextBtn = form.WaitWizardNextBtn,
            .FeedbackTimerPopup = form.FeedbackTimerPopup,
            .FeedbackTimerBackBtn = form.FeedbackTimerBackBtn,
            .FeedbackTimerNeedBtn = form.FeedbackTimerNeedBtn,
            .FeedbackTimer = form.FeedbackTimer};
}

BrandGuide::BrandGuide(const BrandGuideControls &controls, const nlohmann::ordered_json &brands,
                       std::string wizardFolder, QObject *parent)
    : QObject(parent), ui_(controls), brands_(brands), wizardFolder_(std::move(wizardFolder))
{
    // Without a brand the brand choice is a dead end (nothing to choose, a next
    // button that does nothing, no way back), so the guide is not offered.
    ui_.WaitHelpBtn->setVisible(ui_.WaitBrandComboBox->count() > 0);
    connect(ui_.WaitHelpBtn, &QAbstractButton::clicked, this, &BrandGuide::WaitHelpBtnClick);
    connect(ui_.WaitNextBtn, &QAbstractButton::clicked, this, &BrandGuide::WaitNextBtnClick);
    connect(ui_.WaitWizardNextBtn, &QAbstractButton::clicked, this, &BrandGuide::WaitWizardNextBtnClick);
    connect(ui_.WaitWizardPreviousBtn, &QAbstractButton::clicked, this, &BrandGuide::WaitWizardPreviousBtnClick);
    connect(ui_.FeedbackTimer, &QTimer::timeout, this, &BrandGuide::FeedbackTimerTimer);
    connect(ui_.FeedbackTimerBackBtn, &QAbstractButton::clicked, this, &BrandGuide::FeedbackTimerBackBtnClick);
    connect(ui_.FeedbackTimerNeedBtn, &QAbstractButton::clicked, this, [this] {
        if (OnFeedback)
            OnFeedback();
    });
}

void BrandGuide::WaitHelpBtnClick()
{
    ui_.WaitPrimaryPanel->hide();
    ui_.WaitBrandPanel->show();
}

void BrandGuide::WaitNextBtnClick()
{
    if (ui_.WaitBrandComboBox->currentIndex() < 0)
        return;
    wizardBrand_ = ui_.WaitBrandComboBox->currentText().toStdString();
    const std::size_t count = GuideStepCount(brands_, wizardBrand_);
    // A brand without steps leaves the step shown before; next then ends the guide.
    if (count > 0) {
        stepIndex_ = 0;
        ui_.WaitWizardStepLabel->setText(QString::fromStdString(GuideStepCaption(1, count)));
        ShowStep(0);
    }
    ui_.WaitBrandPanel->hide();
    ui_.WaitWizardPanel->show();
    if (!ui_.FeedbackTimer->isActive())
        ui_.FeedbackTimer->start();
}

void BrandGuide::WaitWizardNextBtnClick() { Follow(GuideNext(stepIndex_, GuideStepCount(brands_, wizardBrand_))); }

void BrandGuide::WaitWizardPreviousBtnClick()
{
    Follow(GuidePrevious(stepIndex_, GuideStepCount(brands_, wizardBrand_)));
}

void BrandGuide::Follow(const GuideMove &move)
{
    if (move.Leave != GuideLeave::Stay) {
        (move.Leave == GuideLeave::ToWaiting ? ui_.WaitPrimaryPanel : ui_.WaitBrandPanel)->show();
        ui_.WaitWizardPanel->hide();
        ui_.FeedbackTimer->stop();
        return;
    }
    stepIndex_ = move.Index;
    ui_.WaitWizardStepLabel->setText(QString::fromStdString(move.Caption));
    ShowStep(stepIndex_);
    RestartTimer();
}

void BrandGuide::FeedbackTimerTimer()
{
    // The guide panel's own flag: a page change hides the waiting page, not this panel.
    if (!ui_.WaitWizardPanel->isHidden())
        ui_.FeedbackTimerPopup->Open();
    ui_.FeedbackTimer->stop();
}

void BrandGuide::FeedbackTimerBackBtnClick() { ui_.FeedbackTimerPopup->ClosePopup(); }

void BrandGuide::ShowStep(long long index)
{
    const GuideStep step = GuideStepAt(brands_, wizardBrand_, index);
    ui_.WaitWizardInfoLabel->setText(QString::fromStdString(step.Text));
    ui_.WaitWizardImage->SetPicture(QPixmap());
    // A missing, unreadable or refused picture leaves the frame empty.
    const std::optional<std::string> path = GuidePicturePath(wizardFolder_, step.Image);
    // Read as a regular file only: a FIFO in its place must not block the window.
    std::string bytes;
    QPixmap picture;
    if (path && ReadWholeFile(*path, bytes, kMaxPictureBytes) &&
        picture.loadFromData(reinterpret_cast<const uchar *>(bytes.data()), static_cast<uint>(bytes.size())))
        ui_.WaitWizardImage->SetPicture(picture);
}

void BrandGuide::RestartTimer()
{
    ui_.FeedbackTimer->stop();
    ui_.FeedbackTimer->start();
}

} // namespace pivrel
