/*
 * Turns a table of TFilterRow into libseccomp rules and loads them, with killing the whole process
 * as the answer to any call no rule matches. Each row becomes one allow or errno rule with at most
 * one argument comparison. Any-bit tests are the exception and become one rule per set bit.
 */
#include "platform/confinement/SeccompFilter.h"

#include <seccomp.h>

namespace {

bool AddRule(scmp_filter_ctx filter, std::uint32_t action, int call, scmp_arg_cmp comparison)
{
    return seccomp_rule_add_array(filter, action, call, 1, &comparison) == 0;
}

bool AddRow(scmp_filter_ctx filter, const TFilterRow& row)
{
    const std::uint32_t action =
        row.Refusal != 0 ? SCMP_ACT_ERRNO(static_cast<std::uint32_t>(row.Refusal)) : SCMP_ACT_ALLOW;
    const TArgumentTest& test = row.Arguments;
    switch (test.Kind) {
        case TArgumentTest::TKind::Any:
            return seccomp_rule_add(filter, action, row.Call, 0) == 0;
        case TArgumentTest::TKind::Equals:
            return AddRule(filter, action, row.Call, {test.Index, SCMP_CMP_EQ, test.Value, 0});
        case TArgumentTest::TKind::Differs:
            return AddRule(filter, action, row.Call, {test.Index, SCMP_CMP_NE, test.Value, 0});
        // Masked equality with datum 0: the argument ANDed with Value must be 0.
        case TArgumentTest::TKind::HasNoBitOf:
            return AddRule(filter, action, row.Call, {test.Index, SCMP_CMP_MASKED_EQ, test.Value, 0});
        case TArgumentTest::TKind::HasAllBitsOf:
            return AddRule(filter, action, row.Call, {test.Index, SCMP_CMP_MASKED_EQ, test.Value, test.Value});
        case TArgumentTest::TKind::HasAnyBitOf:
            // A Value of 0b101 gives two rules, for bit 0 and bit 2, each matching when its bit is
            // set; a Value of 0 adds no rule at all.
            for (unsigned bit = 0; bit < 64; ++bit) {
                const std::uint64_t one = std::uint64_t{1} << bit;
                if ((test.Value & one) != 0 &&
                    !AddRule(filter, action, row.Call, {test.Index, SCMP_CMP_MASKED_EQ, one, one}))
                    return false;
            }
            return true;
    }
    return false;
}

}  // namespace

bool LoadSeccompFilter(std::span<const TFilterRow> rows)
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (filter == nullptr)
        return false;
    // After the first refused row, no more rows are added and nothing is loaded; the context is
    // released on every path.
    bool built = true;
    for (const TFilterRow& row : rows)
        built = built && AddRow(filter, row);
    built = built && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return built;
}
