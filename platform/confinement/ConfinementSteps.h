// The steps every confined process takes before it parses a byte, each ending the process at once
// when it fails: a confined process never runs unconfined. Which steps, in which order, and with
// which numbers is each process's own (DecoderConfinement.cpp, ConverterConfinement.cpp).
#pragma once

#include <cstdint>
#include <initializer_list>

// Ends the process at once (status 127), running none of its exit handlers.
[[noreturn]] void FailConfinement();

// Unblocks every signal and gives each of these its default action, which ends the process, whatever
// the parent had set before the fork: the process's clocks and faults must end it.
void RestoreDefaultSignals(std::initializer_list<int> signals);

// No new privileges through exec, not dumpable nor traceable by the user's other processes, and no
// core file to leave the parsed bytes behind.
void ForbidPrivilegesAndDumps();

// Sets the soft and hard limit of resource (RLIMIT_...) to value.
void LimitResource(int resource, std::uint64_t value);

// Bounds the address space to what is mapped now (the program's libraries, mapped before the fork)
// and beyondNow bytes more.
void BoundAddressSpace(std::uint64_t beyondNow);
