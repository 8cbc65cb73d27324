// A form that asks to open maximized and prints each client size its resize handler runs for, one
// "resize WxH" line each, for maximized-form.sh: on a real X server the window manager maximizes the
// window a moment after it maps, and the handler must not run for the design size on the way.
#include "platform/Application.h"
#include "platform/Form.h"

#include <cstdio>

int main(int argc, char** argv)
{
    TApplication application(argc, argv);

    TForm form;
    form.SetCaption("Frimble Maximized Form");
    form.SetClientSize(640, 480);
    form.SetWindowState(TWindowState::wsMaximized);
    form.OnResize = [&form](TObject*) {
        std::printf("resize %dx%d\n", form.ClientWidth(), form.ClientHeight());
        std::fflush(stdout);
    };
    return application.Run(form);
}
