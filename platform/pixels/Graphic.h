// TGraphic: one decoded picture, kept in its file's own pixel layout (grey stays one byte a pixel,
// a palette stays indexed) until it is drawn. Each picture format derives from it and decodes bytes.
// Drawing and the pixel access are for the platform layer itself; callers outside it see sizes only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

class QImage;
class QPainter;
class QRect;

class TGraphic {
public:
    TGraphic();
    TGraphic(const TGraphic& other);
    TGraphic& operator=(const TGraphic& other);
    virtual ~TGraphic();

    int Width() const;   // natural width in pixels, 0 when empty
    int Height() const;  // natural height in pixels, 0 when empty
    bool Empty() const;
    // The memory the decoded pixels take, in bytes (shared between copies, so counted once by a cache).
    std::size_t PixelBytes() const;

    // Decodes a whole file held in memory. Raises EInvalidGraphic naming the format and the reason;
    // on failure the picture keeps what it held before.
    virtual void LoadFromBytes(std::span<const std::uint8_t> bytes) = 0;
    // Reads the file and decodes it; errors are prefixed with the file's path.
    void LoadFromFile(const std::string& path);

    virtual std::unique_ptr<TGraphic> Clone() const = 0;
    virtual const char* FormatName() const = 0;  // "PNG", "GIF", "JPEG"

    // Platform use: the decoded pixels, and drawing them stretched, smoothly scaled, into a rectangle.
    const QImage& Pixels() const;
    void StretchDraw(QPainter& painter, const QRect& target) const;
    // Platform use: pixels this format's reader decoded in a decoder process, as they came back.
    void AdoptPixels(QImage pixels);

protected:
    void SetPixels(QImage pixels);

private:
    std::unique_ptr<QImage> pixels_;  // never null; a null QImage when empty
};

// The concrete formats share everything but their decoder; this gives each its Clone.
template <typename Derived>
class TGraphicOf : public TGraphic {
public:
    std::unique_ptr<TGraphic> Clone() const override
    {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};
