// Running part of a test as an ordinary user. Permissions mean nothing to root, so a test of a
// read-only or unreadable file run as root (as CI runs the suite) does that part in a child process
// that has dropped to the unprivileged user nobody; as any other user it runs in place.
#pragma once

#include <functional>
#include <string>

// What became of body: its result (0..127), or one of the codes below.
inline constexpr int kCannotDropPrivileges = 200;
inline constexpr int kChildDied = 201;
int RunUnprivileged(const std::function<int()>& body);

// Lets every user reach folder's entries (the scratch folders are the owner's alone), so that the
// unprivileged user meets the permissions a test sets on the files and nothing else.
void OpenToEveryone(const std::string& folder);
