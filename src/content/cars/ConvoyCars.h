#pragma once
// The convoy of an escort mission, made by code: the President's black armoured sedan with two
// small red-and-white flags on the front wings, the Governor's dark official SUV, a tour bus in a
// bright livery, and the escorting police cars (the patrol sedan and SUV shells with the police
// livery and a light bar; the lead car is the sporty patrol sedan). Every vehicle is a VehicleRig
// (rigid body, wheel colliders, lamps, the "Player"-tagged body collider the toll gates count),
// plus the two trigger volumes the followers start by:
//   Colliders / Body / RearMarker   a trigger just behind the car, tagged kConvoyRearTag, three
//                                   levels below the root like the body collider
//   Colliders / FollowTrigger       an untagged trigger ahead of the nose: the car starts to
//                                   follow when the player's car (the lead) or the RearMarker of
//                                   the car in front (everyone else) touches it
// The marker is kept short and the trigger reaches well ahead, so at the spawn spacing a follower's
// trigger touches the marker in front while its own body stays clear of that marker.
//
// A convoy group (BuildConvoy) has nine vehicles in a column along -z, in this order:
//   0 "Lead"                 the lead escort car, follows the player's car
//   1..7 "Escort1".."Escort7" escort sedans (odd) and SUVs (even), shown up to the escort level
//   8 "Dignitary"            the escorted car (state sedan, official SUV or tour bus), last in the
//                            column; the mission moves it to the spawn point of the chosen level
#include <string_view>

#include "content/cars/VehicleRig.h"

namespace content::cars {

enum class ConvoyVehicle { StateSedan, OfficialSuv, TourBus, EscortSedan, EscortSuv, LeadCar };
inline constexpr int kConvoyVehicleCount = 6;

// The escort types, in the order of the mission's tables.
inline constexpr int kEscortTypeCount = 3;
inline constexpr std::string_view kEscortTypeNames[kEscortTypeCount] = {"President", "Governor", "Tour Bus"};

inline constexpr int kConvoySlotCount = 9;
inline constexpr int kConvoyLeadSlot = 0;
inline constexpr int kConvoyDignitarySlot = 8;
inline constexpr std::string_view kConvoyRearTag = "EscortRear";
inline constexpr std::string_view kFollowTrigger = "FollowTrigger";
inline constexpr std::string_view kRearMarker = "RearMarker";
inline constexpr float kConvoySpawnGap = 4.f;      // m between one car's tail and the next one's nose
inline constexpr float kFollowTriggerReach = 7.f;  // m ahead of the nose
inline constexpr float kRearMarkerDepth = 1.2f;    // m behind the tail

// Which vehicle stands in `slot` (0..8) of the group of `escortType` (0..2).
ConvoyVehicle ConvoySlotVehicle(int escortType, int slot);
std::string_view ConvoySlotName(int slot);

// How the AI driver of a slot follows: whom (the player's car, or the car in front), the tag that
// starts it, and the spacing band it keeps to its target.
struct ConvoyFollow {
  bool followAI = false;      // follows the car in front rather than the player
  std::string_view startTag;  // tag of the collider whose arrival starts it
  float minDistance = 8.f;    // m
  float maxDistance = 16.f;   // m
};
ConvoyFollow ConvoyFollowSettings(int escortType, int slot);

// One convoy vehicle under `parent`, its root named `name`.
engine::GameObject& BuildConvoyVehicle(engine::World& world, ConvoyVehicle kind, engine::Transform* parent,
                                       std::string_view name);

// The group of `escortType`, named after it, with its nine vehicles in slot order.
engine::GameObject& BuildConvoy(engine::World& world, int escortType, engine::Transform* parent);

// The AI driver (waiting, with the slot's follow settings), its wheel-collider car controller over
// the first four WheelColliders, and the brake lamps' switch on the BrakeLights part. Called once
// per vehicle by BuildConvoy.
void AttachConvoyDriver(engine::GameObject& vehicle, const ConvoyFollow& follow);

}  // namespace content::cars
