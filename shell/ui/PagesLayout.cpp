/*
 * Builds the connection pages of the right panel's stack. The waiting page holds three layers:
 * cable instructions, a brand choice, and a step wizard with a feedback popup. The other pages are
 * an authorisation page over a faint background picture, a connecting page and a phone selection
 * page. Each builder stores its controls in MainFormControls; the brand and wizard layers start
 * hidden. Page text uses PageText, which prefers kTextWidth but may shrink in narrow pages. The
 * wizard's Previous button must exist before the feedback popup is built, because the popup is
 * placed against it.
 */
#include "shell/ui/BusyIndicator.h"
#include "shell/ui/LayoutKit.h"
#include "shell/ui/MainFormLayout.h"
#include "shell/ui/PictureBox.h"
#include "shell/ui/Popup.h"

#include <QComboBox>

namespace pivrel {
namespace {

// The preferred and largest width of a page's text.
constexpr int kTextWidth = 560;

// Makes a combo box with the "combo" look and a fixed size of 260 by 36.
QComboBox *MakeComboBox(QWidget *parent, const char *name)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setProperty("look", QStringLiteral("combo"));
    combo->setFixedSize(260, 36);
    return combo;
}

// A column centred in its panel.
QVBoxLayout *CentredColumn(QWidget *panel)
{
    QVBoxLayout *column = Column(panel, 24, 14);
    column->setAlignment(Qt::AlignCenter);
    return column;
}

// A page's text: kTextWidth wide and centred where the page has room,
// wrapping to the page's width where it has not.
class PageText : public QLabel {
public:
    using QLabel::QLabel;
    // The preferred width is kTextWidth, with the height the label's text needs at that width.
    QSize sizeHint() const override { return {kTextWidth, heightForWidth(kTextWidth)}; }
    // A minimum width of 0 lets a narrow page shrink the label below kTextWidth; the minimum
    // height stays QLabel's own.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
};

QLabel *Centred(QWidget *parent, const char *name, const QString &text, const char *look)
{
    QLabel *label = SetUpLabel(new PageText(parent), name, text, look);
    label->setAlignment(Qt::AlignHCenter);
    // Caps the label at kTextWidth even when the page is wider.
    label->setMaximumWidth(kTextWidth);
    return label;
}

void BuildWaitPrimary(QFrame *page, MainFormControls &c)
{
    c.WaitPrimaryPanel = MakePanel(page, "WaitPrimaryPanel");
    QVBoxLayout *column = CentredColumn(c.WaitPrimaryPanel);
    c.WaitImage = MakePicture(c.WaitPrimaryPanel, "WaitImage", "wait", QSize(260, 260));
    column->addWidget(c.WaitImage, 0, Qt::AlignHCenter);
    // Stored because the device overlay reads this label's position to keep its views clear of it.
    c.WaitTitleLabel = Centred(c.WaitPrimaryPanel, "WaitTitleLabel",
                               QStringLiteral("Connect your phone with a USB cable"), "heading1");
    column->addWidget(c.WaitTitleLabel);
    column->addWidget(Centred(c.WaitPrimaryPanel, "WaitHintLabel",
                              QStringLiteral("Then allow USB debugging on the phone when it asks."), "settings3"));
    c.WaitHelpBtn =
        MakeButton(c.WaitPrimaryPanel, "WaitHelpBtn", QStringLiteral("How do I turn on USB debugging?"), "link");
    column->addWidget(c.WaitHelpBtn, 0, Qt::AlignHCenter);
}

void BuildWaitBrand(QFrame *page, MainFormControls &c)
{
    c.WaitBrandPanel = MakePanel(page, "WaitBrandPanel");
    QVBoxLayout *column = CentredColumn(c.WaitBrandPanel);
    c.WaitBrandImage = MakePicture(c.WaitBrandPanel, "WaitBrandImage", "brand", QSize(240, 240));
    column->addWidget(c.WaitBrandImage, 0, Qt::AlignHCenter);
    column->addWidget(
        Centred(c.WaitBrandPanel, "WaitBrandTitleLabel", QStringLiteral("Which brand is your phone?"), "heading1"));
    c.WaitBrandComboBox = MakeComboBox(c.WaitBrandPanel, "WaitBrandComboBox");
    column->addWidget(c.WaitBrandComboBox, 0, Qt::AlignHCenter);
    c.WaitNextBtn = MakeButton(c.WaitBrandPanel, "WaitNextBtn", QStringLiteral("Next"));
    column->addWidget(c.WaitNextBtn, 0, Qt::AlignHCenter);
    c.WaitBrandPanel->hide();
}

void BuildFeedbackTimerPopup(MainFormControls &c)
{
    // The popup's parent is the wizard panel, and it opens just above the Previous button, which
    // BuildWaitWizard creates before calling this.
    c.FeedbackTimerPopup = new Popup(c.WaitWizardPanel);
    c.FeedbackTimerPopup->setObjectName(QStringLiteral("FeedbackTimerPopup"));
    c.FeedbackTimerPopup->SetPlacementTarget(c.WaitWizardPreviousBtn);
    QVBoxLayout *column = Column(c.FeedbackTimerPopup, 14, 10);
    c.FeedbackTimerLabel = MakeLabel(c.FeedbackTimerPopup, "FeedbackTimerLabel",
                                     QStringLiteral("Stuck on this step? Would you like help online?"), "settings2");
    // A fixed width of 240 makes the question wrap.
    c.FeedbackTimerLabel->setFixedWidth(240);
    column->addWidget(c.FeedbackTimerLabel);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    c.FeedbackTimerBackBtn = MakeButton(c.FeedbackTimerPopup, "FeedbackTimerBackBtn", QStringLiteral("No, thanks"));
    c.FeedbackTimerNeedBtn = MakeButton(c.FeedbackTimerPopup, "FeedbackTimerNeedBtn", QStringLiteral("Get help"));
    buttons->addWidget(c.FeedbackTimerBackBtn);
    buttons->addWidget(c.FeedbackTimerNeedBtn);
    column->addLayout(buttons);
}

void BuildWaitWizard(QFrame *page, MainFormControls &c)
{
    c.WaitWizardPanel = MakePanel(page, "WaitWizardPanel");
    QHBoxLayout *row = Row(c.WaitWizardPanel, 24, 40);
    row->setAlignment(Qt::AlignCenter);
    c.WaitWizardFrameImage = MakePicture(c.WaitWizardPanel, "WaitWizardFrameImage", "wizardframe", QSize(240, 480));
    // The step's picture fits inside the frame's screen.
    c.WaitWizardImage = MakePicture(c.WaitWizardFrameImage, "WaitWizardImage", nullptr, QSize(204, 420));
    c.WaitWizardImage->move(18, 30);
    row->addWidget(c.WaitWizardFrameImage);

    auto *side = new QWidget(c.WaitWizardPanel);
    side->setFixedWidth(360);
    QVBoxLayout *column = Column(side, 0, 16);
    // Stretches above and below the text and buttons centre them vertically beside the frame.
    column->addStretch(1);
    c.WaitWizardStepLabel = MakeLabel(side, "WaitWizardStepLabel", QStringLiteral("Step 1"), "heading3");
    // The info text starts empty.
    c.WaitWizardInfoLabel = MakeLabel(side, "WaitWizardInfoLabel", QString(), "heading2");
    column->addWidget(c.WaitWizardStepLabel);
    column->addWidget(c.WaitWizardInfoLabel);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    c.WaitWizardPreviousBtn = MakeButton(side, "WaitWizardPreviousBtn", QStringLiteral("Previous"));
    c.WaitWizardNextBtn = MakeButton(side, "WaitWizardNextBtn", QStringLiteral("Next"));
    buttons->addWidget(c.WaitWizardPreviousBtn);
    buttons->addWidget(c.WaitWizardNextBtn);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    row->addWidget(side);
    // Must come after the Previous button exists, since the popup uses it as its placement target.
    BuildFeedbackTimerPopup(c);
    c.WaitWizardPanel->hide();
}

void BuildAuth(QFrame *page, MainFormControls &c)
{
    QGridLayout *layers = Stack(page);
    // The background picture starts at size 0 with no minimum and no maximum limit, so it takes
    // the full layer.
    c.AuthBgImage = MakePicture(page, "AuthBgImage", "viewphone", QSize(0, 0));
    c.AuthBgImage->setMinimumSize(0, 0);
    c.AuthBgImage->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // An alpha of 40 out of 255 draws the picture at about 16% opacity.
    c.AuthBgImage->SetAlpha(40);
    AddStackedLayer(layers, c.AuthBgImage);
    // The content is created after the background, so as a later sibling it draws over it in the
    // shared cell.
    auto *content = new QWidget(page);
    QVBoxLayout *column = CentredColumn(content);
    c.AuthImage = MakePicture(content, "AuthImage", "alwaysallow", QSize(300, 240));
    column->addWidget(c.AuthImage, 0, Qt::AlignHCenter);
    c.AuthLabel = Centred(content, "AuthLabel",
                          QStringLiteral("On your phone, tick \"Always allow from this computer\" and "
                                         "tap Allow."),
                          "heading2");
    column->addWidget(c.AuthLabel, 0, Qt::AlignHCenter);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    c.AuthBackBtn = MakeButton(content, "AuthBackBtn", QStringLiteral("Back"));
    c.AuthRetryBtn = MakeButton(content, "AuthRetryBtn", QStringLiteral("Try again"));
    // Only Try again shows at first.
    c.AuthBackBtn->hide();
    buttons->addWidget(c.AuthBackBtn);
    buttons->addWidget(c.AuthRetryBtn);
    column->addLayout(buttons);
    column->setAlignment(buttons, Qt::AlignHCenter);
    AddStackedLayer(layers, content);
}

void BuildConnect(QFrame *page, MainFormControls &c)
{
    QVBoxLayout *column = CentredColumn(page);
    c.ConnectImage = MakePicture(page, "ConnectImage", "connect", QSize(300, 240));
    column->addWidget(c.ConnectImage, 0, Qt::AlignHCenter);
    c.ConnectLabel = Centred(page, "ConnectLabel", QStringLiteral("Connecting"), "heading2");
    column->addWidget(c.ConnectLabel, 0, Qt::AlignHCenter);
    c.ConnectAni = new BusyIndicator(page);
    c.ConnectAni->setObjectName(QStringLiteral("ConnectAni"));
    column->addWidget(c.ConnectAni, 0, Qt::AlignHCenter);
}

void BuildSelect(QFrame *page, MainFormControls &c)
{
    QVBoxLayout *column = CentredColumn(page);
    c.SelectImage = MakePicture(page, "SelectImage", "select", QSize(300, 240));
    column->addWidget(c.SelectImage, 0, Qt::AlignHCenter);
    column->addWidget(Centred(page, "SelectTitleLabel", QStringLiteral("Choose the phone to connect"), "heading1"), 0,
                      Qt::AlignHCenter);
    c.SelectComboBox = MakeComboBox(page, "SelectComboBox");
    column->addWidget(c.SelectComboBox, 0, Qt::AlignHCenter);
    c.SelectBtn = MakeButton(page, "SelectBtn", QStringLiteral("Connect"));
    column->addWidget(c.SelectBtn, 0, Qt::AlignHCenter);
}

} // namespace

void BuildPages(QWidget *rightPanel, QGridLayout *stack, MainFormControls &c)
{
    c.WaitPanel = AddStackedPage(rightPanel, stack, "WaitPanel");
    // The three layers are built first and then added together to this grid.
    QGridLayout *waitLayers = Stack(c.WaitPanel);
    BuildWaitPrimary(c.WaitPanel, c);
    BuildWaitBrand(c.WaitPanel, c);
    BuildWaitWizard(c.WaitPanel, c);
    for (QWidget *layer : {static_cast<QWidget *>(c.WaitPrimaryPanel), static_cast<QWidget *>(c.WaitBrandPanel),
                           static_cast<QWidget *>(c.WaitWizardPanel)})
        AddStackedLayer(waitLayers, layer);

    // The pages join the right panel's stack in this order: wait, auth, connect, select.
    c.AuthPanel = AddStackedPage(rightPanel, stack, "AuthPanel");
    BuildAuth(c.AuthPanel, c);
    c.ConnectPanel = AddStackedPage(rightPanel, stack, "ConnectPanel");
    BuildConnect(c.ConnectPanel, c);
    c.SelectPanel = AddStackedPage(rightPanel, stack, "SelectPanel");
    BuildSelect(c.SelectPanel, c);
}

} // namespace pivrel
