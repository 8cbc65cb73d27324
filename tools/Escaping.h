// Names as the tool prints them, and command lines it suggests. A file name is any string of bytes but
// NUL and '/': it may hold a newline, control bytes or bytes that are no UTF-8 at all. Printed as they
// are, such names split a message over lines or reach the terminal as something else; pasted back, a
// suggested command would then name another file. Both forms here are one line of printable text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A name as messages show it: printable text as it is, a backslash doubled, a newline as \n, a tab as
// \t, any other control byte, invisible format character or byte that is no UTF-8 as \xNN.
std::string ShownName(const std::string& name);

// How many terminal columns text (valid UTF-8, as ShownName writes it) takes: combining marks none,
// East Asian wide characters and emoji two, everything else one. Columns line up by this.
std::size_t DisplayWidth(const std::string& text);

// A word as a POSIX shell (sh, bash) reads it back as exactly these bytes: left bare when only
// harmless characters make it, otherwise single-quoted, with each run of odd bytes written by
// "$(printf '\NNN')".
std::string ShellWord(const std::string& word);

// A path as a command's argument: one that starts with '-' gets "./" before it, so that no command
// takes it for an option.
std::string PathArgument(const std::string& path);

// Commands joined by " && ", as one line the shell runs as they are given. The shell drops the
// newlines a command substitution ends with, so a newline inside a word is written together with the
// character after it, and a word that ends in a newline is built in a shell variable first, with a
// marker after the newline that the expansion takes off again.
std::string ShellCommandLine(const std::vector<std::vector<std::string>>& commands);
