#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What every fuzz target shares: one input at a time, in one process, each starting from
// the same state.

// Runs one input. A fatal error (the player would refuse the input and end) ends just this
// input; afterwards every parameter and the player-type table are as they were before.
void RunFuzzInput(const std::function<void()> &input);

// The input as text, and split into its lines (a last line without its newline included).
std::string_view AsText(const std::uint8_t *data, std::size_t size);
std::vector<std::string_view> Lines(std::string_view text);

// A file of this process's own in the temporary directory (TMPDIR, else /tmp), holding the
// given bytes; the same path every time, removed when the process ends normally.
const char *TemporaryFile(std::string_view bytes);

// The directory of the shipped formations, where the team's player is made.
const char *FormationDirectory();

// Ends the process as a fault found, with the given explanation and the offending text.
[[noreturn]] void Fault(const char *what, std::string_view text);
