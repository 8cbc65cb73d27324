// What /proc tells of a process, for the decoder tests: one field of its status file.
#pragma once

#include <sys/types.h>

#include <fstream>
#include <string>

// The value of field ("CapEff", "Uid" ...) in /proc/PID/status, as written there; "" when none.
inline std::string StatusLine(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return line.substr(field.size() + 1);
    return "";
}
