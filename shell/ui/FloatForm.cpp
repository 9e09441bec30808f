/*
 * Builds the floating icon window around one picture box. A filter on that box's Enter and Leave
 * events switches its alpha between kRestAlpha and kHoverAlpha. A close that stays accepted is
 * passed on through OnClose.
 */
#include "shell/ui/FloatForm.h"

#include "shell/ui/DarkSkin.h"
#include "shell/ui/LayoutKit.h"
#include "shell/ui/PictureBox.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QEvent>

namespace pivrel {

TFloatForm::TFloatForm(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FloatForm"));
    setWindowTitle(QStringLiteral("Pivrel"));
    setWindowIcon(Icon("pivrel"));
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(DarkStyleSheet());
    setFixedSize(kWidth, kHeight);
    FloatImage = MakePicture(this, "FloatImage", "float", QSize(kWidth, kHeight));
    // Without a compositor the transparent corners would show black; the shape keeps them off screen.
    const QPixmap shape = FloatImage->Picture().scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The mask is set only when the scaled picture fills the 38 by 68 window exactly; a picture of
    // another aspect ratio leaves the window unmasked.
    if (shape.size() == size())
        setMask(shape.mask());
    FloatImage->SetAlpha(kRestAlpha);
    FloatImage->setAttribute(Qt::WA_Hover);
    FloatImage->installEventFilter(this);
}

bool TFloatForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FloatImage) {
        if (event->type() == QEvent::Enter)
            FloatImage->SetAlpha(kHoverAlpha);
        else if (event->type() == QEvent::Leave)
            FloatImage->SetAlpha(kRestAlpha);
    }
    // The events are still passed on, so the box handles them too.
    return QWidget::eventFilter(watched, event);
}

void TFloatForm::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted() && OnClose)
        OnClose();
}

} // namespace pivrel
