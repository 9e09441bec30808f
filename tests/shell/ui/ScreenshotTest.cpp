// Takes the screenshots of the main window and the floating icon that the
// documentation shows. With PIVREL_SCREENSHOT_DIR set they are written there
// (docs/screenshots/take-screenshots.sh does so under Xvfb); otherwise they go
// to a temporary folder and only their soundness is checked.
#include "shell/ui/FloatForm.h"
#include "shell/ui/MainForm.h"
#include "shell/ui/PictureBox.h"
#include "tests/shell/ui/RecordingZOrder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace pivrel {
namespace {

// Z-order changes are recorded and go nowhere.
using NoZOrder = test::RecordingZOrder;

class ScreenshotTest : public testing::Test {
protected:
    void SetUp() override
    {
        const QString dir = qEnvironmentVariable("PIVREL_SCREENSHOT_DIR");
        folder_ = dir.isEmpty() ? temp_.path() : dir;
    }

    void Save(const QImage &image, const char *name)
    {
        ASSERT_FALSE(image.isNull());
        // A picture of one flat colour would mean nothing was drawn.
        const QRgb first = image.pixel(image.width() / 2, image.height() / 2);
        bool varied = false;
        for (int y = 0; y < image.height() && !varied; y += 7)
            for (int x = 0; x < image.width() && !varied; x += 7)
                varied = image.pixel(x, y) != first;
        EXPECT_TRUE(varied) << name;
        EXPECT_TRUE(image.save(folder_ + QStringLiteral("/%1.png").arg(QString::fromLatin1(name)))) << name;
    }

    static QImage Grab(QWidget &window)
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
        return window.grab().toImage();
    }

    QTemporaryDir temp_;
    QString folder_;
    NoZOrder zorder_;
};

TEST_F(ScreenshotTest, MainWindowPages)
{
    TMainForm form(zorder_);
    form.Controls().WaitPanel->show();
    Save(Grab(form), "main-waiting");

    form.AddListItem("192.168.1.23", true, "Pixel 7");
    form.AddListItem("192.168.1.40", false, "Galaxy Tab S8");
    form.UpdateRowStates({"192.168.1.23:5555"}, "192.168.1.23:5555");
    form.Controls().WiFiDevicesPanel->show();
    Save(Grab(form), "main-network-devices");

    form.Controls().WiFiDevicesPanel->hide();
    form.Controls().MultiView->hide();
    form.Controls().SettingsPanel->show();
    form.Controls().AboutWebsiteLabel->setText(QStringLiteral("https://pivrel.example"));
    Save(Grab(form), "main-settings");
}

TEST_F(ScreenshotTest, FloatingIconOverADesktop)
{
    TFloatForm icon;
    const QImage grabbed = Grab(icon);
    EXPECT_EQ(grabbed.size(), QSize(TFloatForm::kWidth, TFloatForm::kHeight) * icon.devicePixelRatio());
    // Shown three times its size, at rest and under the mouse, over a desktop-like background.
    QImage sheet(2 * 3 * TFloatForm::kWidth + 90, 3 * TFloatForm::kHeight + 40, QImage::Format_ARGB32);
    QPainter painter(&sheet);
    QLinearGradient desktop(0, 0, sheet.width(), sheet.height());
    desktop.setColorAt(0, QColor(0x4b, 0x6c, 0x8f));
    desktop.setColorAt(1, QColor(0x8a, 0x5f, 0x7c));
    painter.fillRect(sheet.rect(), desktop);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize shown(3 * TFloatForm::kWidth, 3 * TFloatForm::kHeight);
    painter.drawImage(QRect(QPoint(30, 20), shown), grabbed);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(icon.FloatImage, &enter);
    painter.drawImage(QRect(QPoint(60 + shown.width(), 20), shown), icon.grab().toImage());
    painter.end();
    Save(sheet, "floating-icon");
}

} // namespace
} // namespace pivrel
