/*
 * Checks the transform hierarchy: how local poses combine into world poses, what reparenting
 * preserves, and how children and scene roots are ordered. Many expected values rest on one
 * convention, that +90 degrees about Y turns +Z into +X and +X into -Z. The Euler tests go through
 * QuatFromEuler and EulerFromQuat and compare rotations, since different angles can describe the
 * same one.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/World.h"

using namespace engine;

namespace {

void ExpectNear(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// A parent at x = 10, turned 90 degrees about Y and doubled in size, next to a child that is not
// attached yet. The world has to stay the first member, because members are initialised in
// declaration order and the two references come from it.
struct Pair {
  World world;
  Transform& parent = world.CreateObject("Parent").GetTransform();
  Transform& child = world.CreateObject("Child").GetTransform();
  Pair() {
    parent.SetLocalPosition({10, 0, 0});
    parent.SetLocalRotation(QuatFromEuler({0, 90, 0}));
    parent.SetLocalScale({2, 2, 2});
  }
};

TEST(Transform, WorldPoseComposesParentTranslationRotationScale) {
  Pair p;
  p.child.SetParent(&p.parent, false);
  p.child.SetLocalPosition({1, 0, 0});
  // +90 degrees about Y turns +X into -Z; the parent's scale doubles the offset.
  ExpectNear(p.child.Position(), {10, 0, -2});
  ExpectNear(p.child.LossyScale(), {2, 2, 2});
  // The child has no rotation of its own, so its +Z follows the parent's turn to +X.
  ExpectNear(p.child.Forward(), {1, 0, 0});
  ExpectNear(p.child.InverseTransformPoint(p.child.TransformPoint({3, 4, 5})), {3, 4, 5});
  p.parent.SetLocalPosition({0, 0, 0});  // moving the parent moves the cached child pose
  ExpectNear(p.child.Position(), {0, 0, -2});
}

TEST(Transform, SetParentKeepsWorldPoseOrLocalPose) {
  Pair p;
  p.child.SetLocalPosition({4, 5, 6});
  p.child.SetParent(&p.parent, true);
  ExpectNear(p.child.Position(), {4, 5, 6});
  // Keeping a world scale of 1 under a parent of scale 2 means the local scale has to become 0.5.
  ExpectNear(p.child.LossyScale(), {1, 1, 1});
  ExpectNear(p.child.EulerAngles(), {0, 0, 0}, 1e-3f);

  p.child.SetParent(nullptr, true);
  ExpectNear(p.child.LocalPosition(), {4, 5, 6});
  p.child.SetParent(&p.parent, false);
  ExpectNear(p.child.LocalPosition(), {4, 5, 6});
  // With the local pose kept, (4, 5, 6) is doubled to (8, 10, 12), turned to (12, 10, -8) and
  // moved to (22, 10, -8).
  ExpectNear(p.child.Position(), p.parent.TransformPoint({4, 5, 6}));
}

TEST(Transform, SetWorldPositionAndRotationUnderParent) {
  Pair p;
  p.child.SetParent(&p.parent, false);
  p.child.SetPosition({1, 2, 3});
  p.child.SetRotation(QuatFromEuler({0, 0, 0}));
  ExpectNear(p.child.Position(), {1, 2, 3});
  ExpectNear(p.child.Forward(), {0, 0, 1});
  // Cancelling the parent's 90 degrees takes a local yaw of -90, which is reported as 270.
  ExpectNear(p.child.LocalEulerAngles(), {0, 270, 0}, 1e-3f);
}

TEST(Transform, RefusesCycles) {
  Pair p;
  p.child.SetParent(&p.parent);
  // A refused SetParent returns false and leaves the parent as it was. An object counts as its own
  // descendant here.
  EXPECT_FALSE(p.parent.SetParent(&p.child));
  EXPECT_FALSE(p.parent.SetParent(&p.parent));
  EXPECT_EQ(p.parent.Parent(), nullptr);
}

TEST(Transform, ChildAndSiblingOrder) {
  World world;
  Transform& root = world.CreateObject("Root").GetTransform();
  Transform& a = world.CreateObject("A", &root).GetTransform();
  Transform& b = world.CreateObject("B", &root).GetTransform();
  Transform& c = world.CreateObject("C", &root).GetTransform();
  ASSERT_EQ(root.ChildCount(), 3);
  EXPECT_EQ(root.GetChild(0), &a);
  EXPECT_EQ(root.GetChild(3), nullptr);
  EXPECT_EQ(c.GetSiblingIndex(), 2);
  // The order goes from A, B, C to C, A, B. Sending A to the end then gives C, B, A.
  c.SetAsFirstSibling();
  EXPECT_EQ(root.GetChild(0), &c);
  EXPECT_EQ(a.GetSiblingIndex(), 1);
  a.SetAsLastSibling();
  EXPECT_EQ(root.GetChild(2), &a);
  // An index past the end is clamped to the last place, giving C, A, B.
  b.SetSiblingIndex(99);
  EXPECT_EQ(root.GetChild(2), &b);
  EXPECT_EQ(root.Find("B"), &b);
  EXPECT_EQ(root.Find("Z"), nullptr);
  world.CreateObject("Deep", &b);
  EXPECT_EQ(root.Find("B/Deep")->GetGameObject().Name(), "Deep");
  // Roots keep an order in their scene too.
  EXPECT_EQ(root.GetSiblingIndex(), 0);
  Transform& other = world.CreateObject("Other").GetTransform();
  EXPECT_EQ(other.GetSiblingIndex(), 1);
  other.SetAsFirstSibling();
  EXPECT_EQ(world.ActiveScene()->GetRoot(0), &other.GetGameObject());
}

struct EulerCase {
  glm::vec3 degrees;
};
class EulerRoundTrip : public ::testing::TestWithParam<EulerCase> {};
TEST_P(EulerRoundTrip, QuatAndBack) {
  glm::vec3 e = GetParam().degrees;
  glm::quat q = QuatFromEuler(e);
  glm::quat back = QuatFromEuler(EulerFromQuat(q));
  // q and -q are the same rotation, so the sign of the dot product is ignored. Comparing angles
  // would fail at a pitch of 90 degrees, where yaw and roll are no longer distinct.
  EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.f, 1e-5f);
}
INSTANTIATE_TEST_SUITE_P(Engine, EulerRoundTrip,
                         ::testing::Values(EulerCase{{0, 0, 0}}, EulerCase{{30, 0, 0}}, EulerCase{{0, 270, 0}},
                                           EulerCase{{10, 20, 30}}, EulerCase{{89.9f, 45, 0}}, EulerCase{{90, 45, 0}},
                                           EulerCase{{-45, 180, 90}}),
                         [](const ::testing::TestParamInfo<EulerCase>& info) {
                           // "X89_9Y45Z0", "XMinus45Y180Z90": degrees to a tenth.
                           auto degrees = [](float d) {
                             // Test names cannot hold a minus sign or a decimal point, hence the
                             // words and the underscore. 89.9 becomes 899 tenths, then "89" and
                             // "_9"; rounding first keeps float error from making it 898.
                             const long tenths = std::lround(std::fabs(d) * 10.f);
                             std::string s = (d < 0.f ? "Minus" : "") + std::to_string(tenths / 10);
                             return tenths % 10 ? s + "_" + std::to_string(tenths % 10) : s;
                           };
                           const glm::vec3 e = info.param.degrees;
                           return "X" + degrees(e.x) + "Y" + degrees(e.y) + "Z" + degrees(e.z);
                         });

TEST(Transform, EulerOrderIsZThenXThenY) {
  // Pitch 90 then yaw 90: forward goes down (-Y) and stays down under the yaw.
  glm::quat q = QuatFromEuler({90, 90, 0});
  ExpectNear(q * glm::vec3(0, 0, 1), {0, -1, 0});
  // The pitch about X leaves +X alone and the yaw then turns it into -Z. With yaw applied before
  // pitch, forward would have ended at +X instead of -Y.
  ExpectNear(q * glm::vec3(1, 0, 0), {0, 0, -1});
  ExpectNear(EulerFromQuat(QuatFromEuler({0, -90, 0})), {0, 270, 0}, 1e-3f);
}

TEST(Transform, LookAtRotateAndTranslate) {
  World world;
  Transform& t = world.CreateObject("T").GetTransform();
  t.SetPosition({1, 0, 1});
  t.LookAt(glm::vec3(1, 0, 11));
  ExpectNear(t.Forward(), {0, 0, 1});
  t.LookAt(glm::vec3(11, 0, 1));
  ExpectNear(t.Forward(), {1, 0, 0});
  ExpectNear(t.Up(), {0, 1, 0});
  // Here the view direction is parallel to the usual up vector, so the two do not define a
  // sideways axis by themselves.
  t.LookAt(glm::vec3(1, 10, 1));  // straight up still gives a valid rotation
  ExpectNear(t.Forward(), {0, 1, 0});
  t.SetRotation(glm::quat(1, 0, 0, 0));
  t.Rotate({0, 90, 0});
  ExpectNear(t.Forward(), {1, 0, 0});
  // Forward is +X after the turn, so two units take the position from (1, 0, 1) to (3, 0, 1).
  t.Translate({0, 0, 2});  // along its own forward
  ExpectNear(t.Position(), {3, 0, 1});
  t.Translate({0, 0, 2}, Space::World);
  ExpectNear(t.Position(), {3, 0, 3});
  // A quarter turn about the world's Y axis sends +X to -Z and +Z to +X, so (3, 0, 3) ends at (3,
  // 0, -3).
  t.RotateAround({0, 0, 0}, {0, 1, 0}, 90);
  ExpectNear(t.Position(), {3, 0, -3});
}

TEST(Transform, ChildMovesIntoParentsScene) {
  World world;
  GameObject& persistent = world.CreateObject("Keep");
  DontDestroyOnLoad(persistent);
  GameObject& child = world.CreateObject("Child");
  EXPECT_EQ(&child.GetScene(), world.ActiveScene());
  child.GetTransform().SetParent(&persistent.GetTransform());
  EXPECT_EQ(&child.GetScene(), &world.PersistentScene());
  // Neither object is a root of the active scene any more: one was made persistent and the other
  // followed its new parent.
  EXPECT_EQ(world.ActiveScene()->RootCount(), 0);
}

}  // namespace
