#pragma once
// Version texts of this release. The application version names this release's save file
// ("/datas" + version + ".zdx") and is what an upgraded profile records.
#include <string_view>

namespace profile {

inline constexpr std::string_view kApplicationVersion = "1.22";

}  // namespace profile
