// Frimble Colouring Pictures: one window that shows the colouring pictures of the Data folder beside
// the program, one at a time, and prints the one on show.
#include "app/UMain.h"
#include "platform/window/Application.h"
#include "platform/decoding/PictureDecoding.h"
#include "store/CollectionRules.h"
#include "store/ImageList.h"
#include "store/PictureStore.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // Before Qt and before any thread: pictures are decoded in processes forked from here on.
    if (!StartPictureDecoding()) {
        std::perror("frimble: cannot start the picture decoder");
        return 1;
    }
    LeaveOutAHopelessSessionBusLaunch();
    LeaveOutTheDefaultInputMethod();

    // The first picture is read and decoded by the store's read-ahead while Qt and the window start; the
    // window's first show then finds it kept, or waits for the decode to end.
    TPictureStore store;
    store.Loader().ReadAhead({DataFolder() + kSplashName});

    TApplication application(argc, argv);
    application.SetDesktopFileName("frimble-colouring-pictures");
    TForm1 Form1(store);
    // Reading the icon's seven sizes (and the image plugins Qt asks about them) would come before the
    // window's first frame; the window manager takes the icon as well a moment later.
    Form1.AfterFirstFrame([&application] {
        application.SetIcon({":/assets/icon-16.png", ":/assets/icon-24.png", ":/assets/icon-32.png",
                             ":/assets/icon-48.png", ":/assets/icon-64.png", ":/assets/icon-128.png",
                             ":/assets/icon-256.png"});
    });
    return application.Run(Form1);
}
