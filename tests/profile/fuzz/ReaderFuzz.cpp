// Fuzz target for the save-file reader: any input must come back as a message or an error
// (never a crash, hang or huge allocation), and whatever decodes as a profile must survive a
// write and a second read unchanged and be repairable into a valid profile.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "profile/ProfileRepair.h"
#include "profile/SaveFile.h"
#include "profile/nrbf/Message.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Touches every object, member and element the reader produced.
void Walk(const nrbf::Message& m, std::size_t size) {
  Check(m.endOffset <= size && m.Root() != nullptr);
  std::uint64_t sum = 0;
  for (const nrbf::Object& o : m.objects) {
    Check(o.recordOffset < size);
    switch (o.kind) {
      case nrbf::ObjectKind::Class: {
        const nrbf::ClassInfo& info = m.ClassOf(o);
        Check(info.memberNames.size() == o.count);
        for (const auto& name : info.memberNames) sum += m.Member(o, name)->bits;
        break;
      }
      case nrbf::ObjectKind::String: sum += m.Text(o).size(); break;
      case nrbf::ObjectKind::PrimitiveArray:
      case nrbf::ObjectKind::Array:
        for (std::uint32_t i = 0; i < o.count; ++i) {
          const nrbf::Value v = m.Element(o, i);
          if (v.IsObject()) Check(v.index < m.objects.size());
          sum += v.bits;
        }
        sum += m.IsVector(o);
        break;
    }
  }
  Check(sum != 0xFFFFFFFFFFFFFFFFull || m.objects.size() > 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  const nrbf::ParseResult parsed = nrbf::Parse(input);
  if (parsed.Ok()) {
    Walk(*parsed.message, size);
  } else {
    Check(parsed.error.offset <= size && !parsed.error.reason.empty());
  }

  profile::DecodeResult decoded = profile::DeserializePlayerData(input);
  if (!decoded.Ok()) return 0;
  const auto first = profile::SerializePlayerData(*decoded.data);
  const profile::DecodeResult again = profile::DeserializePlayerData(first);
  Check(again.Ok());
  Check(profile::SerializePlayerData(*again.data) == first);

  profile::PlayerData& p = *decoded.data;
  profile::RepairPlayerData(p);
  Check(p.unlocked && p.unlocked->size() >= 20);
  Check(p.skinData && p.skinData->size() >= 20);
  for (const auto& skin : *p.skinData) Check(skin && skin->unlocked && skin->unlocked->size() >= 4);
  Check(p.coin >= 0 && p.coin <= 999999 && p.rank >= 0 && p.rank <= 15 && p.point >= 0 && p.point <= 3000);
  Check(p.fuel >= 0 && p.fuel <= 50);
  Check(profile::RepairPlayerData(p).empty());
  return 0;
}
