/*
 * Builds the simulated picture as a list of flat rectangles in which later ones cover earlier
 * ones: the status bar, four panels, the bottom bar, a moving ticker and the touch marks. ColourAt
 * and Draw both work from Layers, so the colour sampled at a point is the one Draw writes there,
 * after conversion by ToYuv. The input methods only change state (size, rotation, marks, last key,
 * power), which Layers reads when the next frame is built.
 */
#include "tools/simphone/SyntheticScreen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pivrel::simphone {

namespace {

const Rgb kPanels[4] = {{220, 40, 40}, {40, 200, 60}, {40, 60, 220}, {235, 235, 235}};
const Rgb kKeyColours[8] = {{250, 200, 0}, {0, 200, 220}, {200, 0, 220}, {255, 128, 0},
                            {120, 80, 40}, {0, 120, 120}, {160, 160, 0}, {90, 0, 160}};
const Rgb kStatusIdle{48, 48, 48};
const Rgb kBottomBar{24, 24, 24};
const Rgb kTicker{200, 200, 200};
const Rgb kMark{0, 0, 0};
constexpr int kTickerPeriod = 60;

uint8_t ClampByte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

} // namespace

Yuv ToYuv(Rgb c)
{
    const double r = c.r, g = c.g, b = c.b;
    // White {255, 255, 255} gives Y = 16 + 219 = 235 and U = V = 128, because each chroma row of
    // weights sums to zero; black gives 16, 128, 128.
    return {ClampByte(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255),
            ClampByte(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255),
            ClampByte(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255)};
}

SyntheticScreen::SyntheticScreen(FrameSize size) : size_(size) {}

void SyntheticScreen::SetRotation(int rotation)
{
    // Masking wraps any value into 0..3, so -1 becomes 3.
    rotation &= 3;
    // Width and height swap only when the parity changes: 0 to 3 swaps, 1 to 3 does not.
    if ((rotation ^ rotation_) & 1)
        size_ = {size_.height, size_.width};
    rotation_ = rotation;
    // Marks are in the old frame's coordinates, so they are dropped.
    marks_.clear();
}

void SyntheticScreen::Resize(FrameSize size)
{
    size_ = size;
    marks_.clear();
}

bool SyntheticScreen::MapPoint(int &x, int &y, int screenWidth, int screenHeight) const
{
    if (screenWidth <= 0 || screenHeight <= 0 || x < 0 || y < 0 || x >= screenWidth || y >= screenHeight)
        return false;
    // Scales to this screen's size, widening to 64 bits first so the product cannot overflow: x =
    // 540 on a 1080-wide frame with width 720 gives 360.
    x = static_cast<int>(int64_t{x} * size_.width / screenWidth);
    y = static_cast<int>(int64_t{y} * size_.height / screenHeight);
    return true;
}

bool SyntheticScreen::Touch(int x, int y, int screenWidth, int screenHeight)
{
    if (!MapPoint(x, y, screenWidth, screenHeight))
        return false;
    // Once kMaxMarks marks exist, the oldest is dropped for each new one.
    if (marks_.size() == kMaxMarks)
        marks_.pop_front();
    marks_.emplace_back(x, y);
    return true;
}

void SyntheticScreen::KeyDown(uint32_t keycode)
{
    hasKey_ = true;
    lastKey_ = keycode;
}

// A mark's side is 1/25 of the smaller dimension, at least 8 and rounded down to even: 720x1280
// gives 28.
int SyntheticScreen::MarkSide() const { return std::max(8, std::min(size_.width, size_.height) / 25) & ~1; }

std::vector<SyntheticScreen::Layer> SyntheticScreen::Layers(int64_t frameIndex) const
{
    const int w = size_.width, h = size_.height;
    if (!powerOn_)
        return {{0, 0, w, h, {0, 0, 0}}};
    // Bar height is h/12, at least 2 and even: h = 1280 gives 106.
    const int bar = std::max(2, h / 12) & ~1;
    const int midX = (w / 2) & ~1, midY = ((bar + h - bar) / 2) & ~1;
    std::vector<Layer> out;
    // The key colour is chosen by keycode modulo 8.
    out.push_back({0, 0, w, bar, hasKey_ ? kKeyColours[lastKey_ % 8] : kStatusIdle});
    const int rect[4][4] = {
        {0, bar, midX, midY}, {midX, bar, w, midY}, {0, midY, midX, h - bar}, {midX, midY, w, h - bar}};
    for (int i = 0; i < 4; ++i)
        out.push_back({rect[i][0], rect[i][1], rect[i][2], rect[i][3], kPanels[(i + rotation_) % 4]});
    out.push_back({0, h - bar, w, h, kBottomBar});
    const int tickerWidth = std::max(2, w / 10) & ~1;
    // The ticker crosses the bar once every 60 frames, then jumps back: w = 720 gives width 72,
    // and at frame 30 x = 30 * 648 / 60 = 324.
    const int tickerX = static_cast<int>((frameIndex % kTickerPeriod) * (w - tickerWidth) / kTickerPeriod) & ~1;
    out.push_back({tickerX, h - bar + bar / 4, tickerX + tickerWidth, h - bar / 4, kTicker});
    const int half = MarkSide() / 2;
    for (const auto &[x, y] : marks_)
        out.push_back({(x - half) & ~1, (y - half) & ~1, (x + half) & ~1, (y + half) & ~1, kMark});
    return out;
}

Rgb SyntheticScreen::ColourAt(int x, int y, int64_t frameIndex) const
{
    const auto all = Layers(frameIndex);
    // Searching from the end makes the topmost layer win, matching the painting order in Draw.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (x >= it->x0 && x < it->x1 && y >= it->y0 && y < it->y1)
            return it->colour;
    return {};
}

void SyntheticScreen::Draw(uint8_t *const planes[3], const int strides[3], int64_t frameIndex) const
{
    // Every layer edge is even, so each chroma sample covers pixels of one layer only.
    for (const Layer &l : Layers(frameIndex)) {
        const int x0 = std::clamp(l.x0, 0, size_.width), x1 = std::clamp(l.x1, 0, size_.width);
        const int y0 = std::clamp(l.y0, 0, size_.height), y1 = std::clamp(l.y1, 0, size_.height);
        if (x0 >= x1 || y0 >= y1)
            continue;
        const Yuv c = ToYuv(l.colour);
        for (int y = y0; y < y1; ++y)
            std::memset(planes[0] + static_cast<ptrdiff_t>(y) * strides[0] + x0, c.y, static_cast<size_t>(x1 - x0));
        // The chroma planes have half the rows and columns; rounding the end up covers the last
        // row and column of an odd-sized frame.
        for (int y = y0 / 2; y < (y1 + 1) / 2; ++y) {
            std::memset(planes[1] + static_cast<ptrdiff_t>(y) * strides[1] + x0 / 2, c.u,
                        static_cast<size_t>((x1 + 1) / 2 - x0 / 2));
            std::memset(planes[2] + static_cast<ptrdiff_t>(y) * strides[2] + x0 / 2, c.v,
                        static_cast<size_t>((x1 + 1) / 2 - x0 / 2));
        }
    }
}

} // namespace pivrel::simphone
