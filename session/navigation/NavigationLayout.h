#pragma once

#include "session/input/FrameMapping.h"

namespace pivrel {

// What the navigation bar's placement depends on.
struct NavigationInputs {
    bool connected = false;
    bool showBar = false;
    double panelWidth = 0; // the picture's panel
    double panelHeight = 0;
    double verticalWidth = 0; // thickness of the bar beside landscape frames
    double horizonHeight = 0; // thickness of the bar below portrait frames
    FrameDimensions frame;
};

enum class NavigationBarKind {
    Unchanged,  // leave every control as it stands
    Hidden,     // hide both bars and both fillers
    Vertical,   // bar right of a landscape picture, filler at the right
    Horizontal, // bar below a portrait or square picture, filler at the bottom
};

// Placement of the bar shown. Along the picture's edge: the bar's offset
// (top of the vertical bar, left of the horizontal one) and its length; across
// it: position (left of the vertical bar, top of the horizontal one). filler is
// the width of the right or height of the bottom filler panel; 0 hides it.
struct NavigationLayout {
    NavigationBarKind kind = NavigationBarKind::Unchanged;
    float top = 0;
    float left = 0;
    float length = 0; // height of the vertical bar, width of the horizontal one
    float buttonSize = 0;
    float filler = 0;
};

// Places the bar against the picture's edge, its three buttons centred along
// it, and sizes the filler that moves the centred picture's edge to the bar.
NavigationLayout LayoutNavigationBar(const NavigationInputs &in);

} // namespace pivrel
