// Writes the seed corpus into a folder and empties the fuzzer's working corpus beside it, so
// every bounded run starts from the same inputs.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fuzz/Seeds.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SEED_DIR WORK_DIR\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::remove_all(argv[2], ec);
  fs::create_directories(argv[2]);
  fs::create_directories(argv[1]);
  for (const auto& [name, bytes] : profile_fuzz::SeedInputs()) {
    std::ofstream out(fs::path(argv[1]) / (name + ".zdx"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write seed %s\n", name.c_str());
      return 1;
    }
  }
  return 0;
}
