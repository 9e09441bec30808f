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
Yuv ToYuv(Rgb c);

class SyntheticScreen {
public:
    explicit SyntheticScreen(FrameSize size);

    FrameSize Size() const { return size_; }
    int Rotation() const { return rotation_; }
    bool PowerOn() const { return powerOn_; }

    // Rotation 0..3; an odd change swaps width and height. Marks are cleared.
    void SetRotation(int rotation);
    void Resize(FrameSize size);
    // A touch at (x, y) on a frame of screenWidth x screenHeight; false when it falls outside.
    bool Touch(int x, int y, int screenWidth, int screenHeight);
    void KeyDown(uint32_t keycode);
    void SetPower(bool on) { powerOn_ = on; }

    // The colour the picture has at (x, y) in frame `frameIndex`.
    Rgb ColourAt(int x, int y, int64_t frameIndex) const;
    // Draws frame `frameIndex` into YUV 4:2:0 planes of the current size.
    void Draw(uint8_t *const planes[3], const int strides[3], int64_t frameIndex) const;

    // Where a touch at (x, y) of a screenWidth x screenHeight frame lands on this one.
    bool MapPoint(int &x, int &y, int screenWidth, int screenHeight) const;

    static constexpr size_t kMaxMarks = 256;

private:
    struct Layer {
        int x0, y0, x1, y1; // half-open
        Rgb colour;
    };
    std::vector<Layer> Layers(int64_t frameIndex) const;
    int MarkSide() const;

    FrameSize size_;
    int rotation_ = 0;
    bool powerOn_ = true;
    bool hasKey_ = false;
    uint32_t lastKey_ = 0;
    std::deque<std::pair<int, int>> marks_;
};

} // namespace pivrel::simphone
