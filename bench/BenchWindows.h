#pragma once

#include "session/video/PictureSize.h"

#include <string>

namespace pivrel::bench {

// A size the client's run is measured at (offscreen: one device pixel a pixel).
struct BenchWindow {
    const char *name;
    PictureSize size;
    // The client's main window, whose page lies beside the collapsed side pane
    // and shows the navigation bar; else the image control alone at that size.
    bool mainWindow;
};

// The client's default window first; two that do not divide evenly, one of
// them landscape; and the image control alone at 440 x 960, as measured before.
inline constexpr BenchWindow kBenchWindows[] = {
    {"1036x716", {1036, 716}, true},
    {"1280x800", {1280, 800}, true},
    {"900x700", {900, 700}, true},
    {"area440x960", {440, 960}, false},
};
inline constexpr const BenchWindow &kDefaultWindow = kBenchWindows[0];

// The client's side pane, collapsed, at the left of its page.
inline constexpr int kSidePaneWidth = 40;

// Null for a name not in the table.
const BenchWindow *FindBenchWindow(const std::string &name);

// The page the session's panel fills in that window.
PictureSize PanelSize(const BenchWindow &window);

// The image control's pixels in that window once a frame of that size shows:
// the panel less the navigation bar's filler.
PictureSize CanvasArea(const BenchWindow &window, PictureSize frame);

} // namespace pivrel::bench
