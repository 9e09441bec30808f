#pragma once

#include <cstdint>
#include <string>

namespace pivrel {

// Numbers and texts the connection flow decides on; no widgets involved.

// The session's quality number for a track-bar value (0 to 8): 2 for 0, else
// four times the value rounded half to even.
std::int32_t SessionQuality(double trackBarValue);

// Client width of the main window that shows a remote panel `width` wide
// beside the collapsed side pane, rounded half to even.
int TrimmedClientWidth(float width, int collapsedPaneWidth);

// Where a trimmed window goes across its screen: its client width no more than
// the available area holds beside the frame's borders, and the frame moved only
// as far as it must to lie inside that area.
struct TrimmedSpan {
    int FrameLeft;
    int ClientWidth;
};
TrimmedSpan BoundTrimmedWindow(int clientWidth, int frameLeft, int frameBorders, int areaLeft, int areaWidth);

// The manufacturer property names an "oppo" phone: blanks and control
// characters at both ends do not count, nor does letter case.
bool IsOppoManufacturer(const std::string &getpropOutput);

} // namespace pivrel
