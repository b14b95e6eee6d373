/*
 * Reads vehicle tunings from JSON and serves the built-in ones by name. ParseTuning is the common
 * path for files on disk and built-in texts: ReadTuning walks the document, the Read helpers check
 * ranges and fill the structs, and rules that tie several fields together are checked once the
 * fields are in. A failed check ends up as the error text of the result, with no tuning beside it.
 * The built-in catalogue is parsed on first use and then kept for the rest of the run. TorqueAt
 * relies on the rising curve that the reader enforces.
 */
#include "vehicle/VehicleTuning.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "engine/JsonFields.h"
#include "vehicle/BuiltInVehicles.h"

namespace vehicle {
namespace {

using engine::JsonFields;
using nlohmann::json;

// Writes into a curve that already holds values, so a field absent from the JSON keeps what was
// there.
void ReadCurve(const JsonFields& r, const json& v, const std::string& at, physics::TyreCurve& c) {
  r.Object(v, at,
           {{"extremumSlip", r.Num(c.extremumSlip, 0.001f, 5.f)},
            {"extremumValue", r.Num(c.extremumValue, 0.f, 5.f)},
            {"asymptoteSlip", r.Num(c.asymptoteSlip, 0.001f, 20.f)},
            {"asymptoteValue", r.Num(c.asymptoteValue, 0.f, 5.f)},
            {"stiffness", r.Num(c.stiffness, 0.f, 5.f)}});
  // Checked after both slips are in, since they may come in either order and one may be inherited.
  // With an inherited asymptoteSlip of 0.5, setting only extremumSlip to 0.6 fails.
  if (c.asymptoteSlip <= c.extremumSlip) r.Fail(at + ".asymptoteSlip", "must be above extremumSlip");
}

// Serves both the file-wide wheel and the wheel of a single axle. In both cases it overlays the
// given fields on w, and the friction curves are overlaid field by field in the same way.
void ReadWheel(const JsonFields& r, const json& v, const std::string& at, physics::WheelSettings& w) {
  r.Object(
      v, at,
      {{"radius", r.Num(w.radius, 0.1f, 1.5f)},
       {"mass", r.Num(w.mass, 1.f, 500.f)},
       {"inertia", r.Num(w.inertia, 0.f, 200.f)},
       {"suspensionDistance", r.Num(w.suspensionDistance, 0.02f, 1.f)},
       {"spring", r.Num(w.spring, 100.f, 5e6f)},
       {"damper", r.Num(w.damper, 0.f, 5e5f)},
       {"maxSuspensionForce", r.Num(w.maxSuspensionForce, 0.f, 1e7f)},
       {"forceAppPointDistance", r.Num(w.forceAppPointDistance, 0.f, 2.f)},
       {"rollingResistance", r.Num(w.rollingResistance, 0.f, 0.5f)},
       {"minSlipSpeed", r.Num(w.minSlipSpeed, 0.05f, 10.f)},
       {"forwardFriction", [&](const json& x, const std::string& a) { ReadCurve(r, x, a, w.forwardFriction); }},
       {"sidewaysFriction", [&](const json& x, const std::string& a) { ReadCurve(r, x, a, w.sidewaysFriction); }}});
}

void ReadTorqueCurve(const JsonFields& r, const json& v, const std::string& at, std::vector<TorquePoint>& out) {
  // The code after a Fail counts on it not returning: here v is indexed as a list straight away.
  if (!v.is_array() || v.size() < 2) r.Fail(at, "must be a list of at least two [rpm, torque] pairs");
  // The list in the file replaces the curve as a whole; points are not merged with earlier ones.
  out.clear();
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::string item = JsonFields::Item(at, i);
    const json& p = v[i];
    if (!p.is_array() || p.size() != 2) r.Fail(item, "must be an [rpm, torque] pair");
    TorquePoint tp;
    tp.rpm = r.Number(p[0], item + "[0]", 0.f, 30000.f);
    tp.torque = r.Number(p[1], item + "[1]", 0.f, 50000.f);
    // Speeds must rise strictly, because TorqueAt divides by the gap between neighbouring points
    // and equal speeds would make that zero.
    if (!out.empty() && tp.rpm <= out.back().rpm) r.Fail(item, "rpm must rise from point to point");
    out.push_back(tp);
  }
}

void ReadRatios(const JsonFields& r, const json& v, const std::string& at, std::vector<float>& out) {
  if (!v.is_array() || v.empty() || v.size() > 10) r.Fail(at, "must be a list of 1 to 10 gear ratios");
  out.clear();
  for (std::size_t i = 0; i < v.size(); ++i) {
    const float ratio = r.Number(v[i], JsonFields::Item(at, i), 0.1f, 20.f);
    // Equal neighbours fail too: 3.5, 2.1, 1.4 passes, while 3.5, 3.5, 1.4 stops at the second
    // entry.
    if (!out.empty() && ratio >= out.back()) r.Fail(JsonFields::Item(at, i), "ratios must fall from gear to gear");
    out.push_back(ratio);
  }
}

// Works in two stages. The first pass fills everything except the axles, in whatever order the
// fields come; then the axles are read on top of the finished default wheel, and the rules between
// fields are checked last.
void ReadTuning(const JsonFields& r, const json& doc, VehicleTuning& t) {
  physics::WheelSettings defaultWheel;
  // Points into doc, so it is usable only during this call; null means the field did not occur.
  const json* axles = nullptr;

  r.Object(
      doc, "",
      {
          {"name", [&](const json& v, const std::string& at) { t.name = r.Name(v, at); }},
          {"comment", [](const json&, const std::string&) {}},
          {"body",
           [&](const json& v, const std::string& at) {
             BodyTuning& b = t.body;
             r.Object(v, at,
                      {{"mass", r.Num(b.mass, 50.f, 60000.f)},
                       {"centerOfMass", r.Vec(b.centerOfMass, -10.f, 10.f)},
                       {"inertiaScale", r.Vec(b.inertiaScale, 0.1f, 10.f)},
                       {"size", r.Vec(b.size, 0.1f, 30.f)},
                       {"boxCenter", r.Vec(b.boxCenter, -10.f, 10.f)},
                       {"dragArea", r.Num(b.dragArea, 0.f, 20.f)},
                       {"downforce", r.Num(b.downforce, 0.f, 10.f)}});
           }},
          {"engine",
           [&](const json& v, const std::string& at) {
             // The ranges here only bound each value alone. How idleRpm, maxRpm and limiterRpm
             // relate is checked at the end of ReadTuning, when all three are known.
             EngineTuning& e = t.engine;
             r.Object(v, at,
                      {{"idleRpm", r.Num(e.idleRpm, 100.f, 5000.f)},
                       {"maxRpm", r.Num(e.maxRpm, 500.f, 25000.f)},
                       {"limiterRpm", r.Num(e.limiterRpm, 500.f, 26000.f)},
                       {"stallRpm", r.Num(e.stallRpm, 100.f, 10000.f)},
                       {"brakingTorque", r.Num(e.brakingTorque, 0.f, 5000.f)},
                       {"inertia", r.Num(e.inertia, 0.01f, 20.f)},
                       {"torqueCurve",
                        [&](const json& x, const std::string& a) { ReadTorqueCurve(r, x, a, e.torqueCurve); }}});
           }},
          {"gearbox",
           [&](const json& v, const std::string& at) {
             // The reverse ratio is written as a positive number like the forward ones; its range
             // starts at 0.1, so a negative value is refused.
             GearboxTuning& g = t.gearbox;
             r.Object(v, at,
                      {{"ratios", [&](const json& x, const std::string& a) { ReadRatios(r, x, a, g.ratios); }},
                       {"reverseRatio", r.Num(g.reverseRatio, 0.1f, 20.f)},
                       {"finalDrive", r.Num(g.finalDrive, 0.5f, 20.f)},
                       {"efficiency", r.Num(g.efficiency, 0.1f, 1.f)},
                       {"shiftUpRpm", r.Num(g.shiftUpRpm, 500.f, 25000.f)},
                       {"shiftDownRpm", r.Num(g.shiftDownRpm, 100.f, 25000.f)},
                       {"shiftTime", r.Num(g.shiftTime, 0.f, 3.f)},
                       {"reverseTopSpeed", r.Num(g.reverseTopSpeed, 0.5f, 40.f)}});
           }},
          {"drive",
           [&](const json& v, const std::string& at) {
             const std::string s = v.is_string() ? v.get<std::string>() : "";
             // The match is exact, capitals included, so "Front" is refused.
             if (s == "front")
               t.drive = Drive::Front;
             else if (s == "rear")
               t.drive = Drive::Rear;
             else if (s == "all")
               t.drive = Drive::All;
             else
               r.Fail(at, "must be \"front\", \"rear\" or \"all\"");
           }},
          {"frontTorqueShare", r.Num(t.frontTorqueShare, 0.f, 1.f)},
          {"brakes",
           [&](const json& v, const std::string& at) {
             BrakeTuning& b = t.brakes;
             r.Object(v, at,
                      {{"maxTorque", r.Num(b.maxTorque, 0.f, 1e5f)},
                       {"frontBias", r.Num(b.frontBias, 0.f, 1.f)},
                       {"handbrakeTorque", r.Num(b.handbrakeTorque, 0.f, 1e5f)},
                       {"antiLock", r.Flag(b.antiLock)},
                       {"antiLockSlip", r.Num(b.antiLockSlip, 0.01f, 1.f)}});
           }},
          {"steering",
           [&](const json& v, const std::string& at) {
             SteeringTuning& s = t.steering;
             r.Object(v, at,
                      {{"maxAngle", r.Num(s.maxAngle, 1.f, 80.f)},
                       {"angleAtSpeed", r.Num(s.angleAtSpeed, 0.5f, 80.f)},
                       {"highSpeed", r.Num(s.highSpeed, 1.f, 200.f)},
                       {"rate", r.Num(s.rate, 1.f, 2000.f)}});
           }},
          {"wheel", [&](const json& v, const std::string& at) { ReadWheel(r, v, at, defaultWheel); }},
          {"axles", [&](const json& v,
                        const std::string&) { axles = &v; }},  // read after the default wheel, whatever the field order
          {"sound",
           [&](const json& v, const std::string& at) {
             SoundTuning& s = t.sound;
             // loopRpm, skidSlip and thumpImpulse are divisors in VehicleSoundModel, so their
             // lower bounds must stay above zero.
             r.Object(v, at,
                      {{"loopRpm", r.Num(s.loopRpm, 100.f, 20000.f)},
                       {"minPitch", r.Num(s.minPitch, 0.05f, 4.f)},
                       {"maxPitch", r.Num(s.maxPitch, 0.1f, 8.f)},
                       {"idleVolume", r.Num(s.idleVolume, 0.f, 1.f)},
                       {"fullVolume", r.Num(s.fullVolume, 0.f, 1.f)},
                       {"skidSlip", r.Num(s.skidSlip, 0.01f, 5.f)},
                       {"windSpeed", r.Num(s.windSpeed, 0.f, 200.f)},
                       {"windFullSpeed", r.Num(s.windFullSpeed, 0.1f, 300.f)},
                       {"thumpImpulse", r.Num(s.thumpImpulse, 1.f, 1e6f)}});
           }},
          {"view",
           [&](const json& v, const std::string& at) {
             ViewTuning& w = t.view;
             r.Object(v, at,
                      {{"driverPoint", r.Vec(w.driverPoint, -20.f, 20.f)},
                       {"hoodPoint", r.Vec(w.hoodPoint, -20.f, 20.f)},
                       {"chaseDistance", r.Num(w.chaseDistance, 0.5f, 100.f)},
                       {"chaseHeight", r.Num(w.chaseHeight, -5.f, 50.f)},
                       {"farDistance", r.Num(w.farDistance, 0.5f, 200.f)},
                       {"farHeight", r.Num(w.farHeight, -5.f, 100.f)},
                       {"orbitDistance", r.Num(w.orbitDistance, 0.5f, 200.f)},
                       {"orbitMinDistance", r.Num(w.orbitMinDistance, 0.1f, 200.f)},
                       {"orbitMaxDistance", r.Num(w.orbitMaxDistance, 0.2f, 500.f)}});
           }},
      });

  // Name, torque curve, gear ratios and axles have to be given; other fields may be left out and
  // then keep their defaults.
  if (t.name.empty()) r.Fail("name", "is missing");
  if (t.engine.torqueCurve.empty()) r.Fail("engine.torqueCurve", "is missing");
  if (t.gearbox.ratios.empty()) r.Fail("gearbox.ratios", "is missing");
  if (!axles) r.Fail("axles", "is missing");
  // The null test above must come first, as this line dereferences axles. Two to four axles make
  // four to eight wheels.
  if (!axles->is_array() || axles->size() < 2 || axles->size() > 4) r.Fail("axles", "must be a list of 2 to 4 axles");
  for (std::size_t i = 0; i < axles->size(); ++i) {
    AxleTuning a;
    // Each axle starts from a copy of the default wheel, so its own "wheel" block needs only the
    // differences. With a default radius of 0.35, an axle that sets only the mass still gets 0.35,
    // and the other axles are unaffected.
    a.wheel = defaultWheel;
    r.Object((*axles)[i], JsonFields::Item("axles", i),
             {{"position", r.Num(a.position, -20.f, 20.f)},
              {"halfTrack", r.Num(a.halfTrack, 0.1f, 3.f)},
              {"height", r.Num(a.height, -5.f, 5.f)},
              {"steered", r.Flag(a.steered)},
              {"driven", r.Flag(a.driven)},
              {"handbrake", r.Flag(a.handbrake)},
              {"antiRoll", r.Num(a.antiRoll, 0.f, 1e6f)},
              {"wheel", [&](const json& v, const std::string& at) { ReadWheel(r, v, at, a.wheel); }}});
    t.axles.push_back(a);
  }
  const EngineTuning& e = t.engine;
  // Strictly above, because VehicleSoundModel divides by maxRpm minus idleRpm.
  if (e.idleRpm >= e.maxRpm) r.Fail("engine.maxRpm", "must be above idleRpm");
  // Equal values are allowed, so the limiter may sit exactly at maxRpm.
  if (e.limiterRpm < e.maxRpm) r.Fail("engine.limiterRpm", "must not be below maxRpm");
  // With a gap between the two, no engine speed can be at or above the upshift point and at or
  // below the downshift point at once.
  if (t.gearbox.shiftDownRpm >= t.gearbox.shiftUpRpm) r.Fail("gearbox.shiftDownRpm", "must be below shiftUpRpm");
  if (t.view.orbitMinDistance > t.view.orbitMaxDistance)
    r.Fail("view.orbitMinDistance", "must not be above orbitMaxDistance");
  if (std::none_of(t.axles.begin(), t.axles.end(), [](const AxleTuning& a) { return a.driven; }))
    r.Fail("axles", "no axle is driven");
}

}  // namespace

// Interpolates linearly between curve points and holds the end values outside them. With points
// (1000, 100) and (3000, 200), 2500 rpm lies 0.75 of the way along and gives 175; 500 rpm gives
// 100 and 4000 rpm gives 200. An empty curve gives 0.
float VehicleTuning::TorqueAt(float rpm) const {
  const auto& c = engine.torqueCurve;
  if (c.empty()) return 0.f;
  if (rpm <= c.front().rpm) return c.front().torque;
  if (rpm >= c.back().rpm) return c.back().torque;
  for (std::size_t i = 1; i < c.size(); ++i) {
    // The first point at or above rpm closes the segment that holds it, since the points are in
    // rising order.
    if (rpm <= c[i].rpm) {
      const float t = (rpm - c[i - 1].rpm) / (c[i].rpm - c[i - 1].rpm);
      return c[i - 1].torque + t * (c[i].torque - c[i - 1].torque);
    }
  }
  // Ordinary numbers have returned by now; a NaN fails every comparison above and ends here.
  return c.back().torque;
}

// Axles carry a left and a right wheel, so three axles give 6.
int VehicleTuning::WheelCount() const { return static_cast<int>(axles.size()) * 2; }

// The result holds either a tuning or an error, not both.
TuningResult ParseTuning(std::string_view text, std::string_view source) {
  TuningResult out;
  VehicleTuning t;
  const JsonFields r{std::string(source)};
  out.error = engine::ReadJson(text, source, [&](const json& doc) { ReadTuning(r, doc, t); });
  // The tuning is filled in a local and moved out only on success, so a half-read one never
  // reaches the caller.
  if (out.error.empty()) out.tuning = std::move(t);
  return out;
}

TuningResult LoadTuningFile(const std::string& path) {
  // Binary mode passes the bytes to the parser as they are, without newline translation.
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened is reported through the same error field as a bad document, so
  // callers have one failure to handle.
  if (!in) {
    TuningResult out;
    out.error = fmt::format("{}: cannot be read", path);
    return out;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseTuning(text.str(), path);
}

namespace {

// Parses every built-in file once, in the order BuiltInVehicleFiles gives them. The list is
// complete when the constructor ends and is reached only as const afterwards, which keeps pointers
// to its elements valid.
struct Catalogue {
  std::vector<VehicleTuning> tunings;
  Catalogue() {
    for (const BuiltInVehicleFile& file : BuiltInVehicleFiles()) {
      TuningResult r = ParseTuning(file.text, file.name);
      // The built-in files are checked by the tests; a broken one is left out, never fatal.
      if (r.tuning)
        tunings.push_back(std::move(*r.tuning));
      else
        fmt::print(stderr, "vehicle tuning {}\n", r.error);
    }
  }
};

const Catalogue& Builtins() {
  // A function-local static is built on the first call, and the language guarantees a single
  // construction even if several threads arrive together.
  static const Catalogue catalogue;
  return catalogue;
}

}  // namespace

// The pointer leads into the catalogue, so the caller must not delete it. An unknown name gives
// null, as does a built-in file that failed to parse; if two tunings share a name, the earlier one
// is found.
const VehicleTuning* BuiltInTuning(std::string_view name) {
  for (const VehicleTuning& t : Builtins().tunings)
    if (t.name == name) return &t;
  return nullptr;
}

// Returns copies in catalogue order, so the caller may sort or change the list freely.
std::vector<std::string> BuiltInTuningNames() {
  std::vector<std::string> names;
  for (const VehicleTuning& t : Builtins().tunings) names.push_back(t.name);
  return names;
}

}  // namespace vehicle
