#include "shell/ui/DarkSkin.h"

#include <QFile>

// Resources linked from a static library must be registered by name, outside any namespace.
static void RegisterResources() { Q_INIT_RESOURCE(pivrel); }

namespace pivrel {

void LoadResources()
{
    static const bool loaded = [] {
        RegisterResources();
        return true;
    }();
    (void)loaded;
}

const QString &DarkStyleSheet()
{
    static const QString sheet = [] {
        LoadResources();
        QFile file(QStringLiteral(":/skin/dark.qss"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }();
    return sheet;
}

QColor AccentColor() { return {0x3d, 0x8b, 0xfd}; }

} // namespace pivrel
