#pragma once

#include <QColor>
#include <QString>

namespace pivrel {

// The dark look of both windows: one style sheet from the program's resources,
// which also hold every picture.
const QString &DarkStyleSheet();
// Makes the pictures and the style sheet reachable under ":/"; idempotent.
void LoadResources();
// The accent of switches, indicators and focused controls.
QColor AccentColor();

} // namespace pivrel
