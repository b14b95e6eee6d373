#pragma once
// `patroli save ...`: inspect and make profile files from the command line.
//   save dump FILE    the profile in FILE as JSON on stdout, as stored (nothing repaired)
//   save new FILE     writes the profile of a first start to FILE
//   save write FILE   reads a profile as JSON on stdin and writes it to FILE
// Errors are one line on stderr: exit code 1 for a bad file or bad input, 2 for bad usage.
#include <iosfwd>
#include <string>
#include <vector>

namespace profile {

int RunSaveCommand(const std::vector<std::string>& args);
int RunSaveCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace profile
