#pragma once
// The simulated phone's screen: a picture of flat, well-separated colours that reacts to input.
// A touch leaves a black square at its device point, a key colours the status bar, a rotation
// swaps width and height and turns the colours of the four panels, screen power off blacks it all.
// Not thread-safe: the owner locks.

#include "tools/simphone/ServerConfig.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace pivrel::simphone {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb &) const = default;
};

struct Yuv {
    uint8_t y = 16, u = 128, v = 128;
};

// BT.601 limited range, the convention a decoder assumes for an untagged stream.
Yuv toYuv(Rgb c);

class SyntheticScreen {
public:
    explicit SyntheticScreen(FrameSize size);

    FrameSize size() const { return size_; }
    int rotation() const { return rotation_; }
    bool powerOn() const { return powerOn_; }

    // Rotation 0..3; an odd change swaps width and height. Marks are cleared.
    void setRotation(int rotation);
    void resize(FrameSize size);
    // A touch at (x, y) on a frame of screenWidth x screenHeight; false when it falls outside.
    bool touch(int x, int y, int screenWidth, int screenHeight);
    void keyDown(uint32_t keycode);
    void setPower(bool on) { powerOn_ = on; }

    // The colour the picture has at (x, y) in frame `frameIndex`.
    Rgb colourAt(int x, int y, int64_t frameIndex) const;
    // Draws frame `frameIndex` into YUV 4:2:0 planes of the current size.
    void draw(uint8_t *const planes[3], const int strides[3], int64_t frameIndex) const;

    // Where a touch at (x, y) of a screenWidth x screenHeight frame lands on this one.
    bool mapPoint(int &x, int &y, int screenWidth, int screenHeight) const;

    static constexpr size_t kMaxMarks = 256;

private:
    struct Layer {
        int x0, y0, x1, y1; // half-open
        Rgb colour;
    };
    std::vector<Layer> layers(int64_t frameIndex) const;
    int markSide() const;

    FrameSize size_;
    int rotation_ = 0;
    bool powerOn_ = true;
    bool hasKey_ = false;
    uint32_t lastKey_ = 0;
    std::deque<std::pair<int, int>> marks_;
};

} // namespace pivrel::simphone
