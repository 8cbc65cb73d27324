// The main of the decoder's tests: the misbehaving reader goes into the format table and a file is
// opened on a descriptor that no decoder is to be given, both before the decoders start, as the
// program starts them: first thing, before Qt and before any thread.
#include "MisbehavingReader.h"

#include "platform/window/Application.h"
#include "platform/decoding/PictureDecoding.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

std::string NotGivenFilePath;  // the file on kNotGivenDescriptor, for the tests to read

int main(int argc, char** argv)
{
    InstallMisbehavingReader();
    char path[] = "/tmp/frimble-not-given-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0 || ::dup2(fd, kNotGivenDescriptor) != kNotGivenDescriptor)
        return 1;
    ::close(fd);
    NotGivenFilePath = path;
    if (!StartPictureDecoding())
        return 1;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    int status = 0;
    {
        TApplication application(argc, argv);
        status = RUN_ALL_TESTS();
    }
    ::unlink(path);
    return status;
}
