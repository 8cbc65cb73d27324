// frimble-pictures: makes and checks the concealed picture files that Frimble Colouring Pictures shows.
// The command line and its commands live in CommandLine.h and Commands.h.
#include "platform/decoding/PictureDecoding.h"
#include "tools/CommandLine.h"
#include "tools/Report.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Before Qt and before any thread: every command decodes in processes forked from here on.
    if (!StartPictureDecoding()) {
        std::perror("frimble-pictures: cannot start the picture decoder");
        return kExitSomeFailed;
    }
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(kToolName);
    return RunCommandLine(std::vector<std::string>(argv, argv + argc));
}
