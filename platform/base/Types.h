// The small shared words of the windowing layer: objects that send events, event handlers,
// colours as the colour values the program's settings are written in, fonts, and sizes and margins
// in pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TObject {
public:
    virtual ~TObject() = default;
};

// An event handler; Sender is the control that raised the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// A colour value 0x00BBGGRR: red in the lowest byte, blue in the third.
using TColor = std::uint32_t;

constexpr TColor RGBColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return TColor{red} | (TColor{green} << 8) | (TColor{blue} << 16);
}

inline constexpr TColor clWhite = RGBColor(255, 255, 255);
inline constexpr TColor clBlack = RGBColor(0, 0, 0);
// The face colour of dialogs and buttons on the desktop.
inline constexpr TColor clBtnFace = RGBColor(240, 240, 240);

struct TFont {
    std::string Name = "Sans Serif";
    int PixelHeight = 11;  // character height in pixels
    bool Bold = false;
    TColor Color = clBlack;
};

// A size in whole pixels; empty when a side is 0 or less.
struct TSize {
    int Width = 0;
    int Height = 0;

    bool Empty() const { return Width <= 0 || Height <= 0; }
    friend bool operator==(const TSize&, const TSize&) = default;
};

// How far a frame reaches out on each side of what it surrounds, in whole pixels.
struct TMargins {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    friend bool operator==(const TMargins&, const TMargins&) = default;
};
