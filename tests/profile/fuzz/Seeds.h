#pragma once
// Valid inputs the fuzzers start from: profiles our writer makes, one the .NET formatter made,
// an earlier release's layout and a message that uses every record kind.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace profile_fuzz {

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> SeedInputs();

}  // namespace profile_fuzz
