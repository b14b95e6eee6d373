#pragma once

#include <iosfwd>
#include <span>
#include <string>

namespace content::sound {

// Developer command behind `patroli sound ...` (arguments after "sound"):
//   list                                  names, lengths and loop flags of every sound
//   write NAME FILE [--rate HZ] [--seed N] [--float]
//                                         renders one sound into a WAV file (16-bit unless --float)
//   write all DIR [...]                   every sound into DIR/NAME.wav
// Returns 0 on success, 1 when a file cannot be written, 2 for bad arguments; errors are one
// line on `err`.
int RunSoundCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace content::sound
