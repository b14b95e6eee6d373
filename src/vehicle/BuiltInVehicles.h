#pragma once
// The vehicle data files of assets/vehicles, built into the binary at configure time.
#include <span>
#include <string_view>

namespace vehicle {

struct BuiltInVehicleFile {
  std::string_view name;  // file name, e.g. "mz6.json"
  std::string_view text;
};

std::span<const BuiltInVehicleFile> BuiltInVehicleFiles();

}  // namespace vehicle
