#include "shell/main/BrandGuide.h"

#include "platform/files/FileIo.h"
#include "shell/main/BrandGuideSteps.h"
#include "shell/ui/MainForm.h"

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

BrandGuide::BrandGuide(TMainForm &form, const nlohmann::ordered_json &brands, std::string wizardFolder)
    : QObject(&form), form_(form), brands_(brands), wizardFolder_(std::move(wizardFolder))
{
    connect(form.WaitHelpBtn, &QAbstractButton::clicked, this, &BrandGuide::WaitHelpBtnClick);
    connect(form.WaitNextBtn, &QAbstractButton::clicked, this, &BrandGuide::WaitNextBtnClick);
    connect(form.WaitWizardNextBtn, &QAbstractButton::clicked, this, &BrandGuide::WaitWizardNextBtnClick);
    connect(form.WaitWizardPreviousBtn, &QAbstractButton::clicked, this, &BrandGuide::WaitWizardPreviousBtnClick);
    connect(form.FeedbackTimer, &QTimer::timeout, this, &BrandGuide::FeedbackTimerTimer);
    connect(form.FeedbackTimerBackBtn, &QAbstractButton::clicked, this, &BrandGuide::FeedbackTimerBackBtnClick);
    connect(form.FeedbackTimerNeedBtn, &QAbstractButton::clicked, this, [this] {
        if (OnFeedback)
            OnFeedback();
    });
}

void BrandGuide::WaitHelpBtnClick()
{
    form_.WaitPrimaryPanel->hide();
    form_.WaitBrandPanel->show();
}

void BrandGuide::WaitNextBtnClick()
{
    if (form_.WaitBrandComboBox->currentIndex() < 0)
        return;
    wizardBrand_ = form_.WaitBrandComboBox->currentText().toStdString();
    const std::size_t count = GuideStepCount(brands_, wizardBrand_);
    // A brand without steps leaves the step shown before; next then ends the guide.
    if (count > 0) {
        stepIndex_ = 0;
        form_.WaitWizardStepLabel->setText(QString::fromStdString(GuideStepCaption(1, count)));
        ShowStep(0);
    }
    form_.WaitBrandPanel->hide();
    form_.WaitWizardPanel->show();
    if (!form_.FeedbackTimer->isActive())
        form_.FeedbackTimer->start();
}

void BrandGuide::WaitWizardNextBtnClick() { Follow(GuideNext(stepIndex_, GuideStepCount(brands_, wizardBrand_))); }

void BrandGuide::WaitWizardPreviousBtnClick()
{
    Follow(GuidePrevious(stepIndex_, GuideStepCount(brands_, wizardBrand_)));
}

void BrandGuide::Follow(const GuideMove &move)
{
    if (move.Leave != GuideLeave::Stay) {
        (move.Leave == GuideLeave::ToWaiting ? form_.WaitPrimaryPanel : form_.WaitBrandPanel)->show();
        form_.WaitWizardPanel->hide();
        form_.FeedbackTimer->stop();
        return;
    }
    stepIndex_ = move.Index;
    form_.WaitWizardStepLabel->setText(QString::fromStdString(move.Caption));
    ShowStep(stepIndex_);
    RestartTimer();
}

void BrandGuide::FeedbackTimerTimer()
{
    // The guide panel's own flag: a page change hides the waiting page, not this panel.
    if (!form_.WaitWizardPanel->isHidden())
        form_.FeedbackTimerPopup->Open();
    form_.FeedbackTimer->stop();
}

void BrandGuide::FeedbackTimerBackBtnClick() { form_.FeedbackTimerPopup->ClosePopup(); }

void BrandGuide::ShowStep(long long index)
{
    const GuideStep step = GuideStepAt(brands_, wizardBrand_, index);
    form_.WaitWizardInfoLabel->setText(QString::fromStdString(step.Text));
    form_.WaitWizardImage->SetPicture(QPixmap());
    // A missing, unreadable or refused picture leaves the frame empty.
    const std::optional<std::string> path = GuidePicturePath(wizardFolder_, step.Image);
    // Read as a regular file only: a FIFO in its place must not block the window.
    std::string bytes;
    QPixmap picture;
    if (path && ReadWholeFile(*path, bytes, kMaxPictureBytes) &&
        picture.loadFromData(reinterpret_cast<const uchar *>(bytes.data()), static_cast<uint>(bytes.size())))
        form_.WaitWizardImage->SetPicture(picture);
}

void BrandGuide::RestartTimer()
{
    form_.FeedbackTimer->stop();
    form_.FeedbackTimer->start();
}

} // namespace pivrel
