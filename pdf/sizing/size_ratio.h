#pragma once
// A run's size changes as the tool prints them.

#include <QString>

#include <cstdint>

// "-52.0%" for a smaller result, "+3.0%" for a larger one, "-0.0%" for an
// empty input.
QString size_change_text(std::int64_t input_size, std::int64_t result_size);
// The same, but "0.0%" when the sizes are equal or the input is empty.
QString file_change_text(std::int64_t input_size, std::int64_t result_size);
