/*
 * Turns slider values and panel widths into whole numbers, keeps a trimmed window inside its
 * screen area, and tests a phone's manufacturer property, using no widgets.
 */
#include "shell/main/FlowRules.h"

#include "platform/math/Rounding.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <cmath>

namespace pivrel {

std::int32_t SessionQuality(double trackBarValue)
{
    const double q = NearestEven(trackBarValue);
    // Values that are not finite, and those of 0 or below, fall back to 2, and the cap at 1e6
    // keeps the int cast defined; 2.5 rounds to 2 and gives 8.
    if (!std::isfinite(q) || q <= 0)
        return 2;
    return static_cast<std::int32_t>(std::min(q, 1e6)) * 4;
}

int TrimmedClientWidth(float width, int collapsedPaneWidth)
{
    const double total = NearestEven(static_cast<double>(width) + collapsedPaneWidth);
    if (!std::isfinite(total) || total < 0)
        return 0;
    return static_cast<int>(std::min(total, 1e6));
}

TrimmedSpan BoundTrimmedWindow(int clientWidth, int frameLeft, int frameBorders, int areaLeft, int areaWidth)
{
    // Area 0 to 1000 with borders 16: client width 1200 is clamped to 984, the frame is 1000 wide,
    // and a frame at 300 moves left to 0.
    const int client = std::clamp(clientWidth, 0, std::max(0, areaWidth - frameBorders));
    const int frameWidth = client + frameBorders;
    const int left = std::max(areaLeft, std::min(frameLeft, areaLeft + areaWidth - frameWidth));
    return {left, client};
}

bool IsOppoManufacturer(const std::string &getpropOutput)
{
    std::size_t begin = 0;
    std::size_t end = getpropOutput.size();
    // Bytes up to 32 are trimmed from both ends, which removes the line end of getprop's output.
    while (begin < end && static_cast<unsigned char>(getpropOutput[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(getpropOutput[end - 1]) <= 32)
        --end;
    const QString name = QString::fromUtf8(getpropOutput.data() + begin, static_cast<qsizetype>(end - begin));
    return QLocale::system().toLower(name) == u"oppo";
}

} // namespace pivrel
