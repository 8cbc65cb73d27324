// Runs every test of a binary inside one application object, as the program does. Without a display
// named, the tests draw offscreen (CTest's test discovery runs the binary without its environment).
#include "platform/window/Application.h"
#include "platform/decoding/PictureDecoding.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (!StartPictureDecoding())  // before Qt and any thread, as the program does
        return 1;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery, part of the build) needs no application object; making one
    // without a runtime folder would print Qt's warning into the build's output.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    TApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
