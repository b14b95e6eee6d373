/*
 * Runs one subcommand on one profile file and returns the process exit code. Reading goes from
 * file bytes through the save decoder to JSON text; writing goes from JSON, or from a new profile,
 * through the serializer to the file. The streams are parameters, so the commands can run without
 * the real console.
 */
#include "profile/SaveCommand.h"

#include <iostream>
#include <iterator>
#include <sstream>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "platform/FileSystem.h"
#include "profile/ProfileJson.h"
#include "profile/SaveFile.h"

namespace profile {

namespace {

constexpr std::string_view kUsage = "usage: patroli save dump FILE | new FILE | write FILE (JSON on stdin)";

// Shared last step of `new` and `write`. The profile is serialized completely in memory before the
// file is touched.
int WriteFile(const std::string& path, const PlayerData& data, std::ostream& err) {
  const std::vector<std::uint8_t> bytes = SerializePlayerData(data);
  const platform::Status written =
      platform::WriteFileAtomic(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  if (!written) {
    err << "patroli save: " << written.Message() << '\n';
    return 1;
  }
  return 0;
}

int Dump(const std::string& path, std::ostream& out, std::ostream& err) {
  auto content = platform::ReadFile(path);
  if (!content) {
    err << "patroli save: " << content.Message() << '\n';
    return 1;
  }
  const std::string& raw = content.Value();
  // The file content is a char string while the decoder wants unsigned bytes; the span only views
  // `raw`, so `content` has to stay alive during the call.
  const DecodeResult decoded = DeserializePlayerData({reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()});
  if (!decoded.Ok()) {
    err << fmt::format("patroli save: {}: {}\n", path, decoded.error.ToString());
    return 1;
  }
  out << FormatPlayerDataJson(PlayerDataToJson(*decoded.data));
  return 0;
}

// Reads and checks the whole input before WriteFile is called, so malformed JSON or a bad member
// leaves the target file alone.
int Write(const std::string& path, std::istream& in, std::ostream& err) {
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    err << fmt::format("patroli save: stdin: not JSON at byte {}: {}\n", e.byte, e.what());
    return 1;
  }
  PlayerData data;
  std::string error;
  if (!PlayerDataFromJson(json, data, error)) {
    err << fmt::format("patroli save: stdin: {}\n", error);
    return 1;
  }
  return WriteFile(path, data, err);
}

}  // namespace

int RunSaveCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  // `args` holds just the subcommand and the path. An empty path counts as bad usage and does not
  // reach the file system.
  if (args.size() != 2 || args[1].empty()) {
    err << kUsage << '\n';
    return 2;
  }
  const std::string& command = args[0];
  const std::string& path = args[1];
  if (command == "dump") return Dump(path, out, err);
  if (command == "new") return WriteFile(path, PlayerData::New(), err);
  if (command == "write") return Write(path, in, err);
  err << fmt::format("patroli save: unknown command '{}'; {}\n", command, kUsage);
  return 2;
}

int RunSaveCommand(const std::vector<std::string>& args) {
  return RunSaveCommand(args, std::cin, std::cout, std::cerr);
}

}  // namespace profile
