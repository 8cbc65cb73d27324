// A form with the main window's outer sizes (640 x 571 at design time, at least 640 x 480) for
// maximized-form.sh. It prints each client size its resize handler runs for ("resize WxH"), and the
// client size its first frame went out at ("first frame WxH"). Shown maximized, unless its argument is
// "normal".
#include "platform/window/Application.h"
#include "platform/window/Form.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    const bool normal = argc > 1 && std::strcmp(argv[1], "normal") == 0;

    TForm form;
    form.SetCaption("Frimble Maximized Form");
    form.SetOuterSize(640, 571);
    form.SetMinimumOuterSize(640, 480);
    form.SetWindowState(normal ? TWindowState::wsNormal : TWindowState::wsMaximized);
    form.OnResize = [&form](TObject*) {
        std::printf("resize %dx%d\n", form.ClientWidth(), form.ClientHeight());
        std::fflush(stdout);
    };
    form.AfterFirstFrame([&form] {
        std::printf("first frame %dx%d\n", form.ClientWidth(), form.ClientHeight());
        std::fflush(stdout);
    });
    return application.Run(form);
}
