/*
 * Lets tests check the order of lifecycle hooks across several objects, as recorders given the
 * same log append to it in call order.
 */
#pragma once
// A behaviour that writes every hook it receives as "object:Hook" into a shared log.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace enginetest {

using HookLog = std::vector<std::string>;

class Recorder : public engine::Behaviour {
 public:
  // The log is kept by reference, so it must outlive the recorder, which still writes on
  // OnDestroy. Passing false for withUpdates leaves out the three per-frame hooks.
  explicit Recorder(HookLog& log, bool withUpdates = true) : m_log(log), m_withUpdates(withUpdates) {}
  void Awake() override { Add("Awake"); }
  void OnEnable() override { Add("OnEnable"); }
  void Start() override { Add("Start"); }
  void FixedUpdate() override {
    if (m_withUpdates) Add("FixedUpdate");
  }
  void Update() override {
    if (m_withUpdates) Add("Update");
  }
  void LateUpdate() override {
    if (m_withUpdates) Add("LateUpdate");
  }
  void OnDisable() override { Add("OnDisable"); }
  void OnDestroy() override { Add("OnDestroy"); }

 private:
  void Add(const char* hook) { m_log.push_back(Name() + ":" + hook); }
  HookLog& m_log;
  bool m_withUpdates;
};

}  // namespace enginetest
