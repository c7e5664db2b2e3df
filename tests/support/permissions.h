#pragma once
// File permissions that hold for the calling thread even when the tests run as
// root: a read-only folder then refuses a rename, as it would for a user.

#include <cstdint>

namespace testutil {

class PermissionsEnforced {
public:
    PermissionsEnforced();
    ~PermissionsEnforced();
    PermissionsEnforced(const PermissionsEnforced &) = delete;
    PermissionsEnforced &operator=(const PermissionsEnforced &) = delete;

private:
    std::uint32_t saved_effective_[2] = {0, 0};
    bool changed_ = false;
};

}  // namespace testutil
