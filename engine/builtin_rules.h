#pragma once
// The built-in catalogue as stored: code and raw title, in table order.

#include <span>

struct BuiltinRule {
    const char *code;
    const char *title;
};

std::span<const BuiltinRule> builtin_rule_table();
