/*
 * For the calling thread only, drops the effective capabilities that let a privileged process
 * bypass file permission checks (DAC override, DAC read-search, file owner). The destructor puts
 * the saved effective sets back. The constructor records both 32-bit words of the effective set
 * before clearing, and the destructor restores them only when that drop succeeded.
 */
#include "support/permissions.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testutil {

namespace {

// Capabilities are per thread: the raw calls change only the calling one.
bool get_caps(__user_cap_data_struct (&data)[2])
{
    // Version 3 works on two data words (capabilities 0-31 and 32-63); pid 0 selects the calling
    // thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool set_caps(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

PermissionsEnforced::PermissionsEnforced()
{
    __user_cap_data_struct data[2] = {};
    if (!get_caps(data))
        return;
    saved_effective_[0] = data[0].effective;
    saved_effective_[1] = data[1].effective;
    // All three capability numbers are below 32, so only the first word needs clearing.
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    changed_ = set_caps(data);
}

PermissionsEnforced::~PermissionsEnforced()
{
    __user_cap_data_struct data[2] = {};
    // Nothing is restored when the constructor could not read or change the capabilities.
    if (!changed_ || !get_caps(data))
        return;
    data[0].effective = saved_effective_[0];
    data[1].effective = saved_effective_[1];
    set_caps(data);
}

}  // namespace testutil
