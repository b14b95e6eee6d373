/*
 * Runs the lookups of Extension against a small car hierarchy that each test builds anew in its
 * own World. Searches below a given object also reach switched-off objects and match a whole name
 * or a tag. Scene searches take a letter first: "n" matches part of a name, "f" the whole name,
 * "t" the tag. The helpers turn results into name lists, so a comparison checks the order as well
 * as the contents.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Extension.h"
#include "engine/World.h"

using namespace engine;

namespace {

// Both are empty: the searches tell them apart by type alone.
class Lamp : public Behaviour {};
class Siren : public Behaviour {};

// Car
//   HeadLamp (Lamp)            tag "Light"
//   Body
//     BrakeLamp (Lamp, off)    tag "Light"
//     Horn (Siren)
//   CarLight (Lamp)
struct CarRig {
  // Members initialise in declaration order, so the world must come first, and each parent before
  // the children that take its transform.
  World world;
  GameObject& car = world.CreateObject("Car");
  GameObject& head = world.CreateObject("HeadLamp", &car.GetTransform());
  GameObject& body = world.CreateObject("Body", &car.GetTransform());
  GameObject& brake = world.CreateObject("BrakeLamp", &body.GetTransform());
  GameObject& horn = world.CreateObject("Horn", &body.GetTransform());
  GameObject& carLight = world.CreateObject("CarLight", &car.GetTransform());
  CarRig() {
    head.AddComponent<Lamp>();
    head.SetTag("Light");
    brake.AddComponent<Lamp>();
    brake.SetTag("Light");
    // Being off and tagged, this lamp shows which searches reach inactive objects.
    brake.SetActive(false);
    horn.AddComponent<Siren>();
    carLight.AddComponent<Lamp>();
  }
};

std::vector<std::string> Names(const std::vector<GameObject*>& objects) {
  std::vector<std::string> out;
  for (GameObject* go : objects) out.push_back(go->Name());
  return out;
}
// Lists the owner of each component, in the order found.
template <class T>
std::vector<std::string> OwnerNames(const std::vector<T*>& parts) {
  std::vector<std::string> out;
  for (T* p : parts) out.push_back(p->GetGameObject().Name());
  return out;
}

TEST(Extension, FindComponentsInChildrenIncludesInactiveInHierarchyOrder) {
  CarRig r;
  EXPECT_EQ(OwnerNames(Extension::FindComponentsInChildren<Lamp>(r.car)),
            (std::vector<std::string>{"HeadLamp", "BrakeLamp", "CarLight"}));
  EXPECT_EQ(OwnerNames(Extension::FindComponentsInChildren<Lamp>(r.car, "BrakeLamp")),
            (std::vector<std::string>{"BrakeLamp"}));
  // CarLight contains the word but has neither that exact name nor the tag, so it stays out.
  EXPECT_EQ(OwnerNames(Extension::FindComponentsInChildren<Lamp>(r.car, "Light", true)),
            (std::vector<std::string>{"HeadLamp", "BrakeLamp"}));
  // isTag is not consulted: false still matches the tag.
  EXPECT_EQ(Extension::FindComponentsInChildren<Lamp>(r.car, "Light", false).size(), 2u);
  // The parent itself counts.
  r.car.AddComponent<Lamp>();
  EXPECT_EQ(Extension::FindComponentsInChildren<Lamp>(r.car).front()->GetGameObject().Name(), "Car");
}

TEST(Extension, SingleLookupsAndObjectByChildName) {
  CarRig r;
  EXPECT_EQ(Extension::FindComponentInChildren<Siren>(r.car), r.horn.GetComponent<Siren>());
  EXPECT_EQ(Extension::FindComponentInChildren<Lamp>(r.car, "BrakeLamp"), r.brake.GetComponent<Lamp>());
  // Horn exists but carries a Siren: name and type must both match.
  EXPECT_EQ(Extension::FindComponentInChildren<Lamp>(r.car, "Horn"), nullptr);
  EXPECT_EQ(Extension::FindGameObjectInChildren<Siren>(r.car, "Horn"), &r.horn);
  // Body has no component added, so Transform is the type that can find it.
  EXPECT_EQ(Extension::FindGameObjectInChildren<Transform>(r.car, "Body"), &r.body);
  EXPECT_EQ(Extension::FindGameObjectInChildren<Siren>(r.car, "Nothing"), nullptr);
  EXPECT_EQ(Extension::FindComponentInChildren<Lamp>(r.body, "headlamp"), nullptr);  // case-sensitive
}

TEST(Extension, FindObjectsInSceneByLetter) {
  CarRig r;
  GameObject& city = r.world.CreateObject("CityLight");
  city.AddComponent<Lamp>();
  GameObject& plain = r.world.CreateObject("Light");
  plain.AddComponent<Siren>();  // carries no Lamp
  // HeadLamp and BrakeLamp have "Light" only as their tag, which a name search ignores.
  EXPECT_EQ(Names(Extension::FindObjectsInScene<Lamp>("n", "Light")),
            (std::vector<std::string>{"CarLight", "CityLight"}));
  EXPECT_EQ(Names(Extension::FindObjectsInScene<Lamp>("f", "CarLight")), (std::vector<std::string>{"CarLight"}));
  EXPECT_TRUE(Extension::FindObjectsInScene<Lamp>("f", "Light").empty());
  // Tag search reaches the switched-off brake lamp.
  EXPECT_EQ(Names(Extension::FindObjectsInScene<Lamp>("t", "Light")),
            (std::vector<std::string>{"HeadLamp", "BrakeLamp"}));
  // An unknown letter gives an empty result, not an error.
  EXPECT_TRUE(Extension::FindObjectsInScene<Lamp>("x", "Light").empty());
  EXPECT_EQ(Extension::FindObjectInScene<Lamp>("n", "Lamp"), &r.head);
  EXPECT_EQ(Extension::FindObjectInScene<Lamp>("n", "Nope"), nullptr);
}

TEST(Extension, SceneSearchSeesTemplatesButNotHiddenObjects) {
  CarRig r;
  r.world.RegisterTemplate("StreetLight", [](GameObject& root) { root.AddComponent<Lamp>(); });
  r.head.SetHideFlags(HideFlags::HideAndDontSave);
  r.carLight.SetHideFlags(HideFlags::NotEditable);
  // CarLight would match by name, so its NotEditable flag is what drops it. The template is found
  // although no object was created from it.
  EXPECT_EQ(Names(Extension::FindObjectsInScene<Lamp>("n", "Light")), (std::vector<std::string>{"StreetLight"}));
  EXPECT_TRUE(Extension::FindObjectInScene<Lamp>("f", "StreetLight")->IsTemplate());
}

TEST(Extension, ParentScopedSceneSearchSkipsInactive) {
  CarRig r;
  // With a parent given, the switched-off BrakeLamp is left out, unlike in
  // FindComponentsInChildren.
  EXPECT_EQ(Names(Extension::FindObjectsInScene<Lamp>(r.car, "n", "Lamp")), (std::vector<std::string>{"HeadLamp"}));
  EXPECT_EQ(Names(Extension::FindObjectsInScene<Transform>(r.car, "f", "Car")), (std::vector<std::string>{"Car"}));
  // HeadLamp's own flag stays on, but it is now inactive through its parent.
  r.car.SetActive(false);
  EXPECT_TRUE(Extension::FindObjectsInScene<Lamp>(r.car, "n", "Lamp").empty());
}

}  // namespace
