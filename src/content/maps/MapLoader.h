#pragma once
// Reads and checks a map file. Every problem in the data becomes one line naming the file
// and the element ("environtment1.json: roads[4] 'thamrin': unknown field 'lane'"); the
// loader never throws and never returns half-checked data.

#include "content/maps/MapData.h"

#include <optional>
#include <string>
#include <string_view>

namespace content::maps {

struct MapLoadResult {
  std::optional<MapData> map;
  std::string error;  // one line, empty on success
  explicit operator bool() const { return map.has_value(); }
};

// Parses map text; `file` is only used in messages.
MapLoadResult ParseMap(std::string_view text, std::string_view file);
// Reads a map file from disk.
MapLoadResult LoadMapFile(const std::string& path);
// The map file of environment n ("Environtment n") in the assets folder. The folder is the
// build's asset directory unless the PATROLI_ASSETS environment variable names another.
std::string MapFilePath(int environment);
std::string AssetDirectory();

}  // namespace content::maps
