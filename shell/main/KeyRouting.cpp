#include "shell/main/KeyRouting.h"

#include "shell/ui/MainForm.h"

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <utility>

namespace pivrel {

WindowKeyRouter::WindowKeyRouter(TMainForm &form, TakesKeys takesKeys, CommittedText onCommittedText)
    : QObject(&form), form_(form), takesKeys_(std::move(takesKeys)), onCommittedText_(std::move(onCommittedText))
{
}

bool WindowKeyRouter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride &&
        type != QEvent::InputMethod)
        return QObject::eventFilter(watched, event);
    const auto *widget = qobject_cast<QWidget *>(watched);
    if (widget == nullptr || widget->window() != &form_ || !takesKeys_())
        return QObject::eventFilter(watched, event);
    switch (type) {
    case QEvent::KeyPress:
        if (form_.OnKeyDown)
            form_.OnKeyDown(static_cast<QKeyEvent *>(event));
        break;
    case QEvent::KeyRelease:
        if (form_.OnKeyUp)
            form_.OnKeyUp(static_cast<QKeyEvent *>(event));
        break;
    case QEvent::InputMethod: {
        const QString text = static_cast<QInputMethodEvent *>(event)->commitString();
        if (!text.isEmpty() && onCommittedText_)
            onCommittedText_(text, QGuiApplication::keyboardModifiers());
        break;
    }
    default: // a shortcut override taken here keeps the key a plain key press
        break;
    }
    event->accept();
    return true;
}

} // namespace pivrel
