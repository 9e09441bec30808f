/*
 * Builds the installer's card window and runs its install job. The constructor lays fixed-position
 * widgets on a card inside a transparent frameless window, picks the install or update look from
 * whether an install folder was recorded, and centres the window. The install button starts a
 * detached job thread that prepares, lets the window settle the folder, then installs, reporting
 * back through user-interface calls and ending the process on success. replacing_ links that job
 * to closeEvent, and the card's event filter lets a press on empty card space drag the window.
 */
#include "SetupWindow.h"

#include "installer/InstallJob.h"
#include "platform/ui/UiThread.h"
#include "platform/window/Compositing.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace pivrel {

namespace {

// Labels made here ignore the mouse and word-wrap; a caller that wants text selection turns the
// attribute back off afterwards.
QLabel *MakeLabel(QWidget *parent, const char *text, QRect geometry, const char *style, Qt::Alignment alignment)
{
    auto *label = new QLabel(QString::fromUtf8(text), parent);
    label->setGeometry(geometry);
    label->setStyleSheet(QString::fromLatin1(style));
    label->setAlignment(alignment);
    label->setWordWrap(true);
    // Presses go through to the card, which drags the window.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

// program is kept by reference and also handed by reference to the job thread, so the SetupProgram
// must outlive both.
SetupWindow::SetupWindow(const SetupProgram &program, SetupTexts texts, const std::vector<std::string> &driveList)
    : program_(program), texts_(std::move(texts))
{
    setObjectName(QStringLiteral("MainForm"));
    // Set before the native window exists, so it is never recreated.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // The 640×360 window leaves a margin around the 609×273 card at (16,16), room for its 16-pixel
    // blur glow on the translucent background.
    setFixedSize(640, 360);

    MainPanel = new QFrame(this);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    MainPanel->setGeometry(16, 16, 609, 273);
    MainPanel->setStyleSheet(QStringLiteral("#MainPanel { background: black; border: 1px solid grey; }"));
    auto *glow = new QGraphicsDropShadowEffect(MainPanel);
    glow->setColor(QColor(0, 0, 0, 128));
    glow->setBlurRadius(16);
    glow->setOffset(0);
    MainPanel->setGraphicsEffect(glow);
    MainPanel->installEventFilter(this);

    IconImage = new QLabel(MainPanel);
    IconImage->setGeometry(38, 42, 180, 180);
    IconImage->setPixmap(
        QPixmap(QStringLiteral(":/setup/icon.png")).scaled(180, 180, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    IconImage->setAlignment(Qt::AlignCenter);
    IconImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    TitleLabel = MakeLabel(MainPanel, "Pivrel", {240, 40, 345, 57}, "color: white; font-size: 36px;", Qt::AlignCenter);
    IntroLabel = MakeLabel(MainPanel, "Operate your phone on PC safely and easily.", {240, 96, 345, 41},
                           "color: #AEAEAE; font-size: 14px;", Qt::AlignCenter);
    StatusLabel = MakeLabel(MainPanel, "", {240, 134, 345, 40}, "color: #FF7070; font-size: 12px;", Qt::AlignCenter);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    // The user may copy the apt-get line it can hold.
    StatusLabel->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    StatusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    InstallToLabel = MakeLabel(MainPanel, "Install to:", {16, 272, 81, 33}, "color: white; font-size: 14px;",
                               Qt::AlignRight | Qt::AlignVCenter);

    // Placed at y 274, below the collapsed 273-pixel card, so it is clipped out of view until
    // CheckBoxChange grows the card.
    DriveComboBox = new QComboBox(MainPanel);
    DriveComboBox->setObjectName(QStringLiteral("DriveComboBox"));
    DriveComboBox->setGeometry(112, 274, 473, 30);
    DriveComboBox->setStyleSheet(
        QStringLiteral("QComboBox { border: 3px solid #898989; color: white; background: black; font-size: 16px; }"
                       "QComboBox QAbstractItemView { color: white; background: black; }"));

    CloseBtn = new QPushButton(MainPanel);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setGeometry(568, 1, 40, 40);
    CloseBtn->setIcon(QIcon(QStringLiteral(":/setup/close.png")));
    CloseBtn->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"
                                           "QPushButton:hover { background: #4E4E4E; }"));

    InstallButton = new QPushButton(QStringLiteral("Install Now"), MainPanel);
    InstallButton->setObjectName(QStringLiteral("InstallButton"));
    InstallButton->setGeometry(336, 176, 160, 50);
    InstallButton->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; font-size: 20px; background: #008222; border-radius: 25px; border: none; }"
        "QPushButton:hover { border: 3px solid #6FDF8C; }"
        "QPushButton:disabled { background: #005216; color: #B0B0B0; }"));

    ProgressBar = new QProgressBar(MainPanel);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressBar->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: #202020; }"
                                              "QProgressBar::chunk { background: #008222; }"));

    CheckBox = new QCheckBox(QStringLiteral("Advanced Settings"), MainPanel);
    CheckBox->setObjectName(QStringLiteral("CheckBox"));
    CheckBox->setGeometry(40, 224, 177, 19);
    CheckBox->setStyleSheet(QStringLiteral("QCheckBox { color: white; font-size: 14px; }"));

    // At 100 ms a tick, TimerTimer moves the bar from 10 to 99 in 89 ticks, about 9 seconds.
    Timer = new QTimer(this);
    Timer->setInterval(100);

    // The bar sits at the card's bottom, whatever its height.
    const auto placeBar = [this] { ProgressBar->setGeometry(1, MainPanel->height() - 11, MainPanel->width() - 2, 10); };
    placeBar();

    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
    // placeBar runs after the resize in CheckBoxChange, so it reads the new height: 329 − 11 = 318
    // when expanded.
    connect(CheckBox, &QCheckBox::toggled, this, [this, placeBar] {
        CheckBoxChange();
        placeBar();
    });
    connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
    connect(InstallButton, &QPushButton::clicked, this, [this] { InstallButtonClick(); });

    // A recorded uninstaller selects the update look: the checkbox is hidden, so the card never
    // grows and the folder row stays clipped, and PanelTag stays 0.
    if (!texts_.InstallDir.empty()) {
        setWindowTitle(QStringLiteral("Update ") + TitleLabel->text());
        InstallButton->setText(QStringLiteral("Update Now"));
        CheckBox->hide();
    } else {
        // Taken before any toggle, so it holds the collapsed height, 273.
        PanelTag = MainPanel->height();
        setWindowTitle(QStringLiteral("Install ") + TitleLabel->text());
        for (const std::string &entry : driveList)
            DriveComboBox->addItem(QString::fromStdString(entry));
        if (DriveComboBox->count() > 0)
            DriveComboBox->setCurrentIndex(0);
    }

    // Placed before it is first shown: the window manager keeps a place the program asked for.
    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen != nullptr)
        move(screen->availableGeometry().center() - rect().center());
    // Tested once here; ShapeToCard keys on the result for the window's whole life.
    composited_ = CompositingManagerRuns(*this);
    ShapeToCard();
}

void SetupWindow::CheckBoxChange()
{
    // Expanding adds 56 pixels: 273 becomes 329, which uncovers the folder row at y 272 to 305.
    MainPanel->resize(MainPanel->width(), CheckBox->isChecked() ? PanelTag + 56 : PanelTag);
    MainPanel->update();
    ShapeToCard();
}

// Called after each card resize, so the mask keeps the card's current rectangle.
void SetupWindow::ShapeToCard()
{
    // Uncomposited, the transparent area would show black; the card's glow goes with it.
    if (!composited_)
        setMask(QRegion(MainPanel->geometry()));
}

void SetupWindow::TimerTimer()
{
    // Stopping at 99 keeps the bar short of full while the job still runs.
    if (ProgressBar->value() >= 99)
        Timer->stop();
    else
        ProgressBar->setValue(ProgressBar->value() + 1);
}

bool SetupWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool mouse =
        type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
    // Only the card's press, move and release are handled here; everything else goes to the
    // default filter.
    if (watched != MainPanel || !mouse)
        return QWidget::eventFilter(watched, event);
    const auto *mouseEvent = static_cast<QMouseEvent *>(event);
    switch (type) {
    case QEvent::MouseButtonPress:
        // A press a control passed on (another button than it takes) stays with it.
        if (MainPanel->childAt(mouseEvent->position().toPoint()) != nullptr)
            return false;
        // The window manager moves the window, but the move it is asked for ends only when the
        // left button is released; for other buttons, and without one, the card follows the mouse.
        if (mouseEvent->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove())
            return true;
        // A second button pressed during a drag neither restarts it nor shifts the offset.
        if (dragButton_ == Qt::NoButton) {
            dragButton_ = mouseEvent->button();
            // The offset is the pointer's distance from the window's origin, so later moves keep
            // the grab point under the pointer: a press at global (500,300) on a window at
            // (400,200) gives (100,100).
            dragOffset_ = mouseEvent->globalPosition().toPoint() - pos();
        }
        return true;
    case QEvent::MouseMove:
        if (dragButton_ != Qt::NoButton)
            move(mouseEvent->globalPosition().toPoint() - dragOffset_);
        // With no drag of the card's own running, as after a system move, moves are passed on to
        // the card.
        return dragButton_ != Qt::NoButton;
    default:
        // The drag ends with the release of the button that started it.
        if (mouseEvent->button() == dragButton_)
            dragButton_ = Qt::NoButton;
        // Every release on the card is consumed, including those of other buttons.
        return true;
    }
}

void SetupWindow::closeEvent(QCloseEvent *event)
{
    // Ended now, the update would leave neither the old installation nor the new one.
    if (replacing_) {
        event->ignore();
        StatusLabel->setText(QStringLiteral("Please wait: the old installation is being replaced."));
        return;
    }
    // std::_Exit ends the process at once, without destructors or exit handlers, which also stops
    // a running job thread.
    std::_Exit(0);
}

void SetupWindow::InstallButtonClick()
{
    InstallButton->setEnabled(false);
    DriveComboBox->setEnabled(false);
    // The bar starts at 10 and the timer creeps it upward while the job runs.
    ProgressBar->setValue(10);
    Timer->start();
    // The QPointer becomes null if the window is destroyed, so each call back from the job checks
    // it before touching the window.
    QPointer<SetupWindow> self(this);
    // The thread gets its own copy of texts and the caller's program by reference; it is detached
    // and never joined.
    std::thread([self, texts = texts_, &program = program_]() mutable {
        StagedInstall staged;
        // The callback sets replacing_ when the old uninstaller starts, so from then on closeEvent
        // refuses to end the run.
        JobFailure failure = PrepareInstall(texts, program, staged, [&self] {
            SynchronizeWithUi([&self] {
                if (self)
                    self->replacing_ = true;
            });
        });
        if (!failure.Failed()) {
            // StartInstall writes the chosen folder into the thread's own copy of texts, not into
            // texts_, before PerformInstall reads it.
            SynchronizeWithUi([&] {
                if (self)
                    self->StartInstall(texts);
            });
            // No folder: only the request was sent; the window keeps its disabled button.
            if (texts.InstallDir.empty())
                return;
            failure = PerformInstall(texts, program, staged);
        }
        if (!failure.Failed())
            std::_Exit(0);
        std::fprintf(stderr, "PivrelSetup: %s\n", failure.Line().c_str());
        // The text is captured by value because the thread may have ended when the queued call
        // runs; clearing replacing_ lets the window close again.
        QueueToUi([self, text = failure.Text] {
            if (!self)
                return;
            self->replacing_ = false;
            self->StatusLabel->setText(QString::fromStdString(text));
        });
    }).detach();
}

void SetupWindow::StartInstall(SetupTexts &texts)
{
    // Only an empty folder is filled, so the update look keeps its recorded path; a combo text
    // such as /opt/apps becomes /opt/apps/.
    if (texts.InstallDir.empty() && DriveComboBox->count() > 0 && DriveComboBox->currentIndex() >= 0)
        texts.InstallDir = DriveComboBox->currentText().toStdString() + "/";
}

} // namespace pivrel
