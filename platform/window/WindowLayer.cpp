/*
 * Picks the layer implementation by the Qt platform name. Both implementations are function-local
 * statics, created on the first call and shared afterwards.
 */
#include "platform/window/WindowLayer.h"

#include "platform/window/X11WindowLayer.h"

#include <QGuiApplication>

namespace pivrel {
namespace {

class NoWindowLayer : public WindowLayer {
public:
    void SetAbove(QWidget &, bool) override {}
};

} // namespace

WindowLayer &DesktopWindowLayer()
{
    static X11WindowLayer x11;
    static NoWindowLayer none;
    if (QGuiApplication::platformName() == QStringLiteral("xcb"))
        return x11;
    return none;
}

} // namespace pivrel
