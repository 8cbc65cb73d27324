// TPicture: the picture holder of a picture control. It keeps one decoded picture of any registered
// format (PictureFormats.h) and reports its natural size, 0 x 0 when empty. Every successful load
// replaces the picture; a failed one leaves it as it was.
#pragma once

#include "platform/pixels/Graphic.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

class TPicture {
public:
    TPicture();
    ~TPicture();
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    int Width() const;
    int Height() const;
    const TGraphic* Graphic() const;  // nullptr when empty

    // Picks the reader by the file's extension, ignoring letter case. Raises EInvalidGraphic for an
    // extension no format is registered for, and for a file its reader refuses.
    void LoadFromFile(const std::string& path);
    // Decodes bytes already in memory with the reader registered for extension ("png", "gif", "jpg").
    void LoadFromBytes(std::span<const std::uint8_t> bytes, std::string_view extension);
    // Decodes a resource embedded in the executable (":/assets/logo.gif"), picked by its extension.
    void LoadFromResource(const std::string& name);
    // Whether the picture held came from a resource: one of the program's own artworks, not content.
    bool FromResource() const { return fromResource_; }
    // Holds a copy of graphic (pixels are shared, not copied).
    void Assign(const TGraphic& graphic);
    void Clear();

    // Runs after every change of the held picture; the control that shows it repaints.
    std::function<void()> OnChange;

private:
    void Replace(std::unique_ptr<TGraphic> graphic);

    std::unique_ptr<TGraphic> graphic_;
    bool fromResource_ = false;
};
