// A small window made of the platform layer's controls alone, for a screenshot on a real X server:
// a white panel with a single border holding a stretched picture, and a painted button that closes
// the window. platform-window.sh finds it by its caption and checks the pixels; the layout below is
// the one that script expects, so the two change together.
#include "platform/window/Application.h"
#include "platform/window/Form.h"
#include "platform/window/Image.h"
#include "platform/window/Panel.h"
#include "platform/window/TransparentButton.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <cstdint>
#include <span>

namespace {

// An 8 x 6 picture, red on its left half and blue on its right: stretched to 160 x 120 each half
// must fill its own side of the picture control.
QByteArray TwoColourPng()
{
    QImage image(8, 6, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, x < image.width() / 2 ? QColor(255, 0, 0) : QColor(0, 0, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    TApplication application(argc, argv);

    TForm form;
    form.SetCaption("Frimble Platform Window");
    form.SetClientSize(400, 300);
    form.SetColor(RGBColor(64, 64, 64));

    TPanel panel(&form);
    panel.SetBounds(20, 20, 240, 180);
    panel.SetColor(clWhite);
    panel.SetSingleBorder(true);

    TImage image(&panel);
    image.SetBounds(40, 30, 160, 120);
    image.SetStretch(true);
    const QByteArray png = TwoColourPng();
    image.Picture().LoadFromBytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(png.constData()),
                                                                static_cast<std::size_t>(png.size())),
                                  "png");

    TTransparentButton button(&form);
    button.SetBounds(20, 230, 150, 40);
    button.SetCaption("Close");
    button.SetColor(8645575);  // RGB 199, 235, 131
    button.SetFont(TFont{"DejaVu Sans", 16, true, RGBColor(128, 0, 64)});
    button.OnClick = [&form](TObject*) { form.Close(); };

    return application.Run(form);
}
