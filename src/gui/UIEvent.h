#pragma once
// A list of callbacks a UI component fires (Button::onClick, Slider::onValueChanged ...). Safe
// against listeners that add or remove listeners, or destroy the component, while it fires.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace gui {

template <class... Args>
class UIEvent {
 public:
  using Listener = std::function<void(Args...)>;

  int AddListener(Listener listener) {
    const int id = m_nextId++;
    m_listeners->push_back({id, std::move(listener)});
    return id;
  }
  void RemoveListener(int id) {
    auto& v = *m_listeners;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (it->first == id) {
        v.erase(it);
        return;
      }
    }
  }
  void RemoveAllListeners() { m_listeners->clear(); }
  std::size_t ListenerCount() const { return m_listeners->size(); }

  void Invoke(Args... args) const {
    // Keep the list alive and iterate a copy: a listener may destroy the component.
    auto keep = m_listeners;
    const auto snapshot = *keep;
    for (const auto& [id, fn] : snapshot) {
      if (fn) fn(args...);
    }
  }

 private:
  std::shared_ptr<std::vector<std::pair<int, Listener>>> m_listeners =
      std::make_shared<std::vector<std::pair<int, Listener>>>();
  int m_nextId = 1;
};

}  // namespace gui
