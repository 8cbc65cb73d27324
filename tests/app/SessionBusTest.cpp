// Whether the process could reach a session bus, or launch one: only where it could not is libdbus
// told to leave the launch out, so a named bus, a socket in the runtime folder or a dbus-launch to run
// each keep the bus (and the accessibility bridge on it) as it was.
#include "platform/window/Application.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace {

struct BusCase {
    const char* title;
    const char* address;    // DBUS_SESSION_BUS_ADDRESS
    bool runtimeHasBus;     // a "bus" in the runtime folder
    int launcherMode;       // 0: no dbus-launch; else its permission bits
    bool launcherInSecond;  // the dbus-launch lies in the second folder of PATH, not the first
    bool withinReach;
};

void PrintTo(const BusCase& c, std::ostream* out) { *out << c.title; }

class SessionBusTest : public ::testing::TestWithParam<BusCase> {};

TEST_P(SessionBusTest, TellsWhetherABusCanBeFoundOrLaunched)
{
    const BusCase& c = GetParam();
    const TempFolder root;
    const std::string runtime = root.Path() + "runtime";
    const std::string first = root.Path() + "first";
    const std::string second = root.Path() + "second";
    for (const std::string& folder : {runtime, first, second})
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    if (c.runtimeHasBus)
        std::ofstream(runtime + "/bus") << "";
    if (c.launcherMode != 0) {
        const std::string launcher = (c.launcherInSecond ? second : first) + "/dbus-launch";
        std::ofstream(launcher) << "#!/bin/sh\n";
        ASSERT_EQ(::chmod(launcher.c_str(), static_cast<mode_t>(c.launcherMode)), 0);
    }

    EXPECT_EQ(SessionBusWithinReach({c.address, runtime, {first, second}}), c.withinReach);
}

INSTANTIATE_TEST_SUITE_P(Places, SessionBusTest,
                         ::testing::Values(BusCase{"NothingAnywhere", "", false, 0, false, false},
                                           BusCase{"AddressNamed", "unix:path=/run/user/1000/bus", false, 0, false,
                                                   true},
                                           BusCase{"SocketInTheRuntimeFolder", "", true, 0, false, true},
                                           BusCase{"LauncherInTheFirstFolder", "", false, 0755, false, true},
                                           BusCase{"LauncherInALaterFolder", "", false, 0755, true, true},
                                           BusCase{"LauncherThatCannotRun", "", false, 0644, false, false}),
                         [](const ::testing::TestParamInfo<BusCase>& row) { return std::string(row.param.title); });

TEST(SessionBusTest, NoRuntimeFolderAndNoLaunchFoldersIsOutOfReach)
{
    EXPECT_FALSE(SessionBusWithinReach({"", "", {}}));
}

}  // namespace
