// A seccomp filter built with libseccomp from a table of rows, one per call a process may make (with
// what it may pass and, in the table, why it needs it); the process is killed at any other call. The
// tables themselves are each process's own (DecoderFilter.cpp, ConverterFilter.cpp).
#pragma once

#include <cstdint>
#include <span>

// What a row lets through of a call's arguments: any, or one argument held to a value.
struct TArgumentTest {
    enum class TKind {
        Any,
        Equals,        // the argument is Value
        Differs,       // the argument is anything but Value
        HasNoBitOf,    // no bit of Value is set in the argument
        HasAllBitsOf,  // every bit of Value is set
        HasAnyBitOf,   // some bit of Value is set: one rule per bit, so that no two rules overlap
    };
    TKind Kind = TKind::Any;
    unsigned Index = 0;  // which argument, from 0
    std::uint64_t Value = 0;
};

inline constexpr TArgumentTest kAnyArguments{};
constexpr TArgumentTest ArgumentEquals(unsigned index, std::uint64_t value)
{
    return {TArgumentTest::TKind::Equals, index, value};
}
constexpr TArgumentTest ArgumentDiffers(unsigned index, std::uint64_t value)
{
    return {TArgumentTest::TKind::Differs, index, value};
}
constexpr TArgumentTest ArgumentHasNoBitOf(unsigned index, std::uint64_t bits)
{
    return {TArgumentTest::TKind::HasNoBitOf, index, bits};
}
constexpr TArgumentTest ArgumentHasAllBitsOf(unsigned index, std::uint64_t bits)
{
    return {TArgumentTest::TKind::HasAllBitsOf, index, bits};
}
constexpr TArgumentTest ArgumentHasAnyBitOf(unsigned index, std::uint64_t bits)
{
    return {TArgumentTest::TKind::HasAnyBitOf, index, bits};
}

struct TFilterRow {
    int Call;  // SCMP_SYS(name)
    TArgumentTest Arguments = kAnyArguments;
    int Refusal = 0;  // an errno to answer with instead of running the call; 0 lets it run
};

// Loads a filter that allows the rows and kills the process at anything else. Rows for one call must
// not overlap: libseccomp gives no order among them. False when a row or the kernel refused it.
bool LoadSeccompFilter(std::span<const TFilterRow> rows);
