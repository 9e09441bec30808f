/*
 * Drives the brand guide on the real main window. The fixture writes a guide file and PNG pictures
 * into a temporary program folder and reads the configuration as start-up does. It then builds a
 * BrandGuide over the form's controls and clicks the form's buttons. After each click the tests
 * check which of the three waiting-page panels show, the step caption and text, the width of the
 * shown picture and whether the one-minute feedback timer runs. Symbolic links and a FIFO check
 * that nothing outside the wizard folder is shown and that loading never blocks.
 */
#include "shell/main/BrandGuide.h"

#include "shell/config/Config.h"
#include "shell/ui/FloatForm.h"
#include "shell/ui/MainForm.h"
#include "shell/ui/MainFormConfigControls.h"
#include "tests/platform/TempConfigHome.h"
#include "tests/platform/files/FifoTrap.h"
#include "tests/shell/ui/RecordingZOrder.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace pivrel {
namespace {

// The waiting page's guide on the real window, with a guide file and pictures
// in a private program folder.
class BrandGuideTest : public testing::Test {
protected:
    // Members are built in declaration order, so zorder_ exists before form_ takes it, and icon_
    // before controls_ does.
    BrandGuideTest() : form_(zorder_), controls_(form_, icon_) { form_.SetFloatForm(&icon_); }

    std::string AppFolder() const { return home_.Root() + "/app/"; }
    std::string Wizard() const { return AppFolder() + "wizard/"; }

    // A picture as wide as its number, so the test sees which one is shown.
    void WritePicture(const std::string &path, int width)
    {
        test::TempConfigHome::Write(path, "");
        // Only the width carries meaning, since PictureWidth is what the tests compare to tell
        // which file was loaded.
        QImage image(width, 1, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    }

    // Reads the guide file as the start-up does and makes the guide.
    void Start(const std::string &brandFile)
    {
        test::TempConfigHome::Write(Wizard() + "brand.cfg", brandFile);
        // The guide gets its brands from config_.BrandsJson, so brand.cfg must be written before
        // ReadConfig reads the program folder.
        config_ = ReadConfig(controls_, ConfigEnvironment{NotPackaged(), AppFolder() + "Pivrel", AppFolder()});
        // The guide is a child of form_, which deletes it. Tests that call Start more than once
        // delete each guide themselves first.
        guide_ =
            new BrandGuide(BrandGuideControlsOf(form_.Controls()), config_.BrandsJson, AppFolder() + "wizard", &form_);
        // The form and its wait panel are shown so the help button's isVisible reflects its own
        // state.
        form_.show();
        form_.Controls().WaitPanel->show();
    }

    void StartWithPictures()
    {
        // s1.png to s3.png are 1, 2 and 3 pixels wide. secret.png, outside the wizard folder, is 7
        // wide, so a width of 7 would show an escape. The picture in the sub-folder is 4 wide.
        for (int i = 1; i <= 3; ++i)
            WritePicture(Wizard() + "s" + std::to_string(i) + ".png", i);
        WritePicture(AppFolder() + "secret.png", 7);
        WritePicture(Wizard() + "brandx/s4.png", 4);
        // in.png points from brandx back to s2.png, still inside the wizard folder. out.png and
        // the up folder link point outside, to secret.png and the program folder.
        std::filesystem::create_symlink("../s2.png", Wizard() + "brandx/in.png");
        std::filesystem::create_symlink("../secret.png", Wizard() + "out.png");
        std::filesystem::create_directory_symlink("..", Wizard() + "up");
        // A file that exists but is not a valid picture.
        test::TempConfigHome::Write(Wizard() + "broken.png", "\x89PNG\r\n\x1a\nnot a picture");
        // Alpha is the normal three-step brand. Pictures covers a missing file, an undecodable
        // one, a relative and an absolute path out of the folder, a step without text and one
        // without an image. The absolute path is spliced from AppFolder so it names the real
        // secret.png.
        Start(R"({
            "Alpha": [{"txt": "Open Settings", "img": "s1.png"},
                      {"txt": "Tap Build number seven times", "img": "s2.png"},
                      {"txt": "Switch on USB debugging", "img": "s3.png"}],
            "NoSteps": [],
            "Pictures": [{"txt": "missing", "img": "none.png"}, {"txt": "broken", "img": "broken.png"},
                         {"txt": "escaping", "img": "../secret.png"},
                         {"txt": "absolute", "img": ")" +
              AppFolder() + R"(secret.png"},
                         {"img": "s2.png"}, {"txt": "no picture"}],
            "a.b/c[0]": [{"txt": "odd name", "img": "s3.png"}],
            "Folders": [{"txt": "sub-folder", "img": "brandx/s4.png"}, {"txt": "link inside", "img": "brandx/in.png"},
                        {"txt": "link out", "img": "out.png"}, {"txt": "folder link out", "img": "up/secret.png"}]
        })");
    }

    // Lists the visible panels in a fixed order joined by spaces, e.g. "waiting" or "guide". An
    // empty string means none is shown.
    std::string Shown() const
    {
        std::string shown;
        for (const auto &[name, panel] : {std::pair{"waiting", form_.Controls().WaitPrimaryPanel},
                                          std::pair{"brand", form_.Controls().WaitBrandPanel},
                                          std::pair{"guide", form_.Controls().WaitWizardPanel}})
            if (!panel->isHidden())
                shown += shown.empty() ? name : std::string(" ") + name;
        return shown;
    }
    std::string Text(const QLabel *label) const { return label->text().toStdString(); }
    int PictureWidth() const { return form_.Controls().WaitWizardImage->Picture().width(); }

    // Picks the brand by its text and presses the brand page's next button, which moves on to the
    // guide panel.
    void ChooseBrand(const char *brand)
    {
        form_.Controls().WaitBrandComboBox->setCurrentText(QString::fromUtf8(brand));
        form_.Controls().WaitNextBtn->click();
    }

    test::TempConfigHome home_;
    ClientConfig config_; // outlives the guide
    test::RecordingZOrder zorder_;
    TMainForm form_;
    TFloatForm icon_;
    MainFormConfigControls controls_;
    BrandGuide *guide_ = nullptr; // child of form_
};

// The combo keeps the file's key order rather than sorting, so "a.b/c[0]" comes before "Folders".
// No timer runs before a step is shown.
TEST_F(BrandGuideTest, BrandListFollowsTheGuideFileAndItsFirstIsSelected)
{
    StartWithPictures();
    std::vector<std::string> items;
    for (int i = 0; i < form_.Controls().WaitBrandComboBox->count(); ++i)
        items.push_back(form_.Controls().WaitBrandComboBox->itemText(i).toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"Alpha", "NoSteps", "Pictures", "a.b/c[0]", "Folders"}));
    EXPECT_EQ(form_.Controls().WaitBrandComboBox->currentIndex(), 0);
    EXPECT_EQ(Shown(), "waiting");
    EXPECT_FALSE(form_.Controls().FeedbackTimer->isActive());
}

TEST_F(BrandGuideTest, WalkThroughTheStepsOfABrand)
{
    StartWithPictures();
    QPushButton *const help = form_.Controls().WaitHelpBtn, *const start = form_.Controls().WaitNextBtn,
                       *const next = form_.Controls().WaitWizardNextBtn,
                       *const previous = form_.Controls().WaitWizardPreviousBtn;
    // Each row is one click and the state expected after it. The step label, text and picture keep
    // their last values while the guide panel is hidden, so rows after leaving still expect them.
    // Before any step the caption reads "Step 1". The timer runs only while the guide panel shows.
    const struct {
        QPushButton *button;
        std::string shown, caption, text;
        int pictureWidth;
        bool timer;
    } walk[] = {
        {help, "brand", "Step 1", "", 0, false},
        {start, "guide", "Step 1/3", "Open Settings", 1, true},
        {next, "guide", "Step 2/3", "Tap Build number seven times", 2, true},
        {next, "guide", "Step 3/3", "Switch on USB debugging", 3, true},
        {previous, "guide", "Step 2/3", "Tap Build number seven times", 2, true},
        {previous, "guide", "Step 1/3", "Open Settings", 1, true},
        {previous, "brand", "Step 1/3", "Open Settings", 1, false},
        {start, "guide", "Step 1/3", "Open Settings", 1, true},
        {next, "guide", "Step 2/3", "Tap Build number seven times", 2, true},
        {next, "guide", "Step 3/3", "Switch on USB debugging", 3, true},
        {next, "waiting", "Step 3/3", "Switch on USB debugging", 3, false},
        {help, "brand", "Step 3/3", "Switch on USB debugging", 3, false},
    };
    int row = 0;
    for (const auto &step : walk) {
        SCOPED_TRACE("row " + std::to_string(row++));
        step.button->click();
        EXPECT_EQ(Shown(), step.shown);
        EXPECT_EQ(Text(form_.Controls().WaitWizardStepLabel), step.caption);
        EXPECT_EQ(Text(form_.Controls().WaitWizardInfoLabel), step.text);
        EXPECT_EQ(PictureWidth(), step.pictureWidth);
        EXPECT_EQ(form_.Controls().FeedbackTimer->isActive(), step.timer);
    }
    // The brand chosen last is kept after the guide has been left.
    EXPECT_EQ(guide_->WizardBrand(), "Alpha");
}

TEST_F(BrandGuideTest, ABrandWithoutStepsKeepsTheLastStepAndNextEndsTheGuide)
{
    StartWithPictures();
    form_.Controls().WaitHelpBtn->click();
    ChooseBrand("Alpha");
    form_.Controls().WaitWizardNextBtn->click();
    form_.Controls().WaitWizardNextBtn->click();
    form_.Controls().WaitWizardNextBtn->click(); // past the last step: back to the waiting panel
    form_.Controls().WaitHelpBtn->click();

    // NoSteps has an empty list, so nothing replaces the labels, the picture or StepIndex left by
    // Alpha's last step.
    ChooseBrand("NoSteps");
    EXPECT_EQ(Shown(), "guide");
    EXPECT_EQ(Text(form_.Controls().WaitWizardStepLabel), "Step 3/3");
    EXPECT_EQ(Text(form_.Controls().WaitWizardInfoLabel), "Switch on USB debugging");
    EXPECT_EQ(guide_->StepIndex(), 2);
    EXPECT_TRUE(form_.Controls().FeedbackTimer->isActive());

    // Next now sees a step count of 0. GuideNext leaves with any index when the count is 0, so
    // index 2 goes to waiting and the timer stops.
    form_.Controls().WaitWizardNextBtn->click();
    EXPECT_EQ(Shown(), "waiting");
    EXPECT_FALSE(form_.Controls().FeedbackTimer->isActive());
}

TEST_F(BrandGuideTest, MissingBrokenAndEscapingPicturesShowNothing)
{
    StartWithPictures();
    form_.Controls().WaitHelpBtn->click();
    ChooseBrand("Pictures");
    const struct {
        std::string text;
        int pictureWidth;
    } steps[] = {{"missing", 0}, {"broken", 0}, {"escaping", 0}, {"absolute", 0}, {"", 2}, {"no picture", 0}};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        // Six steps, so captions run from "Step 1/6" to "Step 6/6", and the sixth next leaves the
        // guide.
        EXPECT_EQ(Text(form_.Controls().WaitWizardStepLabel), "Step " + std::to_string(i + 1) + "/6");
        EXPECT_EQ(Text(form_.Controls().WaitWizardInfoLabel), steps[i].text);
        EXPECT_EQ(PictureWidth(), steps[i].pictureWidth);
        form_.Controls().WaitWizardNextBtn->click();
    }
    EXPECT_EQ(Shown(), "waiting");
}

TEST_F(BrandGuideTest, PicturesInSubFoldersShowAndLinksOutOfTheFolderDoNot)
{
    StartWithPictures();
    form_.Controls().WaitHelpBtn->click();
    ChooseBrand("Folders");
    // brandx/s4.png is 4 wide and brandx/in.png leads to s2.png, 2 wide. Both links out of the
    // folder give 0 though their targets exist, so links are judged by where they lead.
    for (const int width : {4, 2, 0, 0}) {
        SCOPED_TRACE(Text(form_.Controls().WaitWizardInfoLabel));
        EXPECT_EQ(PictureWidth(), width);
        form_.Controls().WaitWizardNextBtn->click();
    }
    EXPECT_EQ(Shown(), "waiting");
}

TEST_F(BrandGuideTest, ABrandNameWithPathCharactersFindsItsOwnSteps)
{
    StartWithPictures();
    form_.Controls().WaitHelpBtn->click();
    // The name is looked up as a plain key, as in GuideStepTest, not as a path into the JSON.
    ChooseBrand("a.b/c[0]");
    EXPECT_EQ(Text(form_.Controls().WaitWizardStepLabel), "Step 1/1");
    EXPECT_EQ(Text(form_.Controls().WaitWizardInfoLabel), "odd name");
    EXPECT_EQ(PictureWidth(), 3);
}

TEST_F(BrandGuideTest, TheHelpButtonIsOfferedOnlyWithABrandList)
{
    QPushButton *const help = form_.Controls().WaitHelpBtn;
    // Empty text, a list, unparsable text and an empty object all give no brands. Each round
    // deletes its guide so the next Start builds a fresh one over the same form.
    for (const char *file : {"", "[]", "not json", "{}"}) {
        SCOPED_TRACE(file);
        Start(file);
        EXPECT_EQ(Shown(), "waiting");
        EXPECT_FALSE(help->isVisible());
        delete guide_;
    }
    Start(R"({"Alpha": [{"txt": "Open Settings"}]})");
    EXPECT_TRUE(help->isVisible());
    help->click();
    EXPECT_EQ(Shown(), "brand");
}

TEST_F(BrandGuideTest, WithoutABrandListTheNextButtonDoesNothing)
{
    for (const char *file : {"", "[]", "not json", "{}"}) {
        SCOPED_TRACE(file);
        Start(file);
        EXPECT_EQ(form_.Controls().WaitBrandComboBox->count(), 0);
        form_.Controls().WaitHelpBtn->click();
        // With an empty combo the brand page's next button has no brand to open. The brand panel
        // stays and no timer starts.
        form_.Controls().WaitNextBtn->click();
        EXPECT_EQ(Shown(), "brand");
        EXPECT_FALSE(form_.Controls().FeedbackTimer->isActive());
        delete guide_;
    }
}

TEST_F(BrandGuideTest, AMinuteOnOneStepOpensTheHelpPopupOnce)
{
    StartWithPictures();
    int feedback = 0;
    // OnFeedback is what the popup's need button calls; here it only counts calls.
    guide_->OnFeedback = [&feedback] { ++feedback; };
    // One minute on a step, in milliseconds.
    EXPECT_EQ(form_.Controls().FeedbackTimer->interval(), 60000);
    form_.Controls().WaitHelpBtn->click();
    ChooseBrand("Alpha");

    // Calls the timeout handler directly instead of waiting a minute. It opens the popup and stops
    // the timer, so the popup opens once per step.
    guide_->FeedbackTimerTimer();
    EXPECT_TRUE(form_.Controls().FeedbackTimerPopup->IsOpen());
    EXPECT_FALSE(form_.Controls().FeedbackTimer->isActive());

    form_.Controls().FeedbackTimerNeedBtn->click();
    EXPECT_EQ(feedback, 1);
    form_.Controls().FeedbackTimerBackBtn->click();
    EXPECT_FALSE(form_.Controls().FeedbackTimerPopup->IsOpen());

    // A new step starts a new minute.
    form_.Controls().WaitWizardNextBtn->click();
    EXPECT_TRUE(form_.Controls().FeedbackTimer->isActive());
    EXPECT_FALSE(form_.Controls().FeedbackTimerPopup->IsOpen());
}

TEST_F(BrandGuideTest, ChangingTheStepStartsAFullMinuteButStartingAgainDoesNot)
{
    StartWithPictures();
    // Exact, so the remaining time tells a restarted minute from a running one.
    form_.Controls().FeedbackTimer->setTimerType(Qt::PreciseTimer);
    form_.Controls().WaitHelpBtn->click();
    ChooseBrand("Alpha");
    // Waits until at least 50 ms of the minute have gone. A remaining time back at 59950 ms or
    // more then shows a restart.
    QTRY_VERIFY_WITH_TIMEOUT(form_.Controls().FeedbackTimer->remainingTime() < 59950, 5000);
    form_.Controls().WaitWizardNextBtn->click();
    EXPECT_GE(form_.Controls().FeedbackTimer->remainingTime(), 59950);

    QTRY_VERIFY_WITH_TIMEOUT(form_.Controls().FeedbackTimer->remainingTime() < 59950, 5000);
    form_.Controls().WaitWizardPreviousBtn->click();
    EXPECT_GE(form_.Controls().FeedbackTimer->remainingTime(), 59950);

    // The brand choice's next button leaves a running timer alone.
    form_.Controls().WaitWizardPreviousBtn->click(); // back to the brand choice: timer off
    // Started by hand because going back to the brand choice stopped it.
    form_.Controls().FeedbackTimer->start();
    QTRY_VERIFY_WITH_TIMEOUT(form_.Controls().FeedbackTimer->remainingTime() < 59950, 5000);
    ChooseBrand("Alpha");
    EXPECT_LT(form_.Controls().FeedbackTimer->remainingTime(), 59950);
}

TEST_F(BrandGuideTest, TheTimerOnlyOpensThePopupWhileTheGuideIsShown)
{
    StartWithPictures();
    form_.Controls().FeedbackTimer->start();
    // With only the waiting panel shown, the handler stops the timer and opens no popup.
    guide_->FeedbackTimerTimer();
    EXPECT_FALSE(form_.Controls().FeedbackTimerPopup->IsOpen());
    EXPECT_FALSE(form_.Controls().FeedbackTimer->isActive());

    // Nobody assigned the confirm button's action: a click does nothing.
    form_.Controls().FeedbackTimerNeedBtn->click();
}

TEST_F(BrandGuideTest, TheWindowsTimerReachesTheGuide)
{
    StartWithPictures();
    form_.Controls().WaitHelpBtn->click();
    ChooseBrand("Alpha");
    // A 1 ms interval lets the timer's own timeout signal reach FeedbackTimerTimer. QTRY runs the
    // event loop until the popup opens.
    form_.Controls().FeedbackTimer->setInterval(1);
    form_.Controls().FeedbackTimer->start();
    QTRY_VERIFY_WITH_TIMEOUT(form_.Controls().FeedbackTimerPopup->IsOpen(), 5000);
    EXPECT_FALSE(form_.Controls().FeedbackTimer->isActive());
}

TEST_F(BrandGuideTest, APictureThatIsAFifoShowsNothingAndNeverBlocks)
{
    WritePicture(Wizard() + "s1.png", 1);
    // The test expects the FIFO picture to show nothing, the trap not to be sprung, and the next
    // step's picture to load normally.
    test::FifoTrap fifo(Wizard() + "pipe.png", std::chrono::seconds(10));
    ASSERT_TRUE(fifo.Made());
    Start(R"({"Fifo": [{"txt": "pipe", "img": "pipe.png"}, {"txt": "after", "img": "s1.png"}]})");
    form_.Controls().WaitHelpBtn->click();
    ChooseBrand("Fifo");
    EXPECT_EQ(Text(form_.Controls().WaitWizardInfoLabel), "pipe");
    EXPECT_EQ(PictureWidth(), 0);
    EXPECT_FALSE(fifo.Sprung());
    form_.Controls().WaitWizardNextBtn->click();
    EXPECT_EQ(PictureWidth(), 1);
}

} // namespace
} // namespace pivrel
