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

TBrandGuide::TBrandGuide(TMainForm &form, const nlohmann::ordered_json &brands, std::string wizardFolder)
    : QObject(&form), form_(form), brands_(brands), wizardFolder_(std::move(wizardFolder))
{
    connect(form.WaitHelpBtn, &QAbstractButton::clicked, this, &TBrandGuide::WaitHelpBtnClick);
    connect(form.WaitNextBtn, &QAbstractButton::clicked, this, &TBrandGuide::WaitNextBtnClick);
    connect(form.WaitWizardNextBtn, &QAbstractButton::clicked, this, &TBrandGuide::WaitWizardNextBtnClick);
    connect(form.WaitWizardPreviousBtn, &QAbstractButton::clicked, this, &TBrandGuide::WaitWizardPreviousBtnClick);
    connect(form.FeedbackTimer, &QTimer::timeout, this, &TBrandGuide::FeedbackTimerTimer);
    connect(form.FeedbackTimerBackBtn, &QAbstractButton::clicked, this, &TBrandGuide::FeedbackTimerBackBtnClick);
    connect(form.FeedbackTimerNeedBtn, &QAbstractButton::clicked, this, [this] {
        if (OnFeedback)
            OnFeedback();
    });
}

void TBrandGuide::WaitHelpBtnClick()
{
    form_.WaitPrimaryPanel->hide();
    form_.WaitBrandPanel->show();
}

void TBrandGuide::WaitNextBtnClick()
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

void TBrandGuide::WaitWizardNextBtnClick() { Follow(GuideNext(stepIndex_, GuideStepCount(brands_, wizardBrand_))); }

void TBrandGuide::WaitWizardPreviousBtnClick()
{
    Follow(GuidePrevious(stepIndex_, GuideStepCount(brands_, wizardBrand_)));
}

void TBrandGuide::Follow(const GuideMove &move)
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

void TBrandGuide::FeedbackTimerTimer()
{
    // The guide panel's own flag: a page change hides the waiting page, not this panel.
    if (!form_.WaitWizardPanel->isHidden())
        form_.FeedbackTimerPopup->Open();
    form_.FeedbackTimer->stop();
}

void TBrandGuide::FeedbackTimerBackBtnClick() { form_.FeedbackTimerPopup->ClosePopup(); }

void TBrandGuide::ShowStep(long long index)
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

void TBrandGuide::RestartTimer()
{
    form_.FeedbackTimer->stop();
    form_.FeedbackTimer->start();
}

} // namespace pivrel
