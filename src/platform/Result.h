#pragma once
// Errors as values for everything that crosses a boundary (files, preferences, command line).
// A message is one line that names what failed, where and why, ready for the log.
#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace platform {

struct Error {
  std::string message;
  int code = 0;  // errno of the failing call, 0 when the failure is not a system error
};

// Success, or an Error. For operations that produce nothing.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : m_error(std::move(error)), m_failed(true) {}  // NOLINT: implicit by design

  static Status Ok() { return {}; }

  bool IsOk() const { return !m_failed; }
  explicit operator bool() const { return !m_failed; }
  const Error& GetError() const { return m_error; }
  const std::string& Message() const { return m_error.message; }

 private:
  Error m_error;
  bool m_failed = false;
};

// A value, or an Error.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : m_state(std::move(value)) {}      // NOLINT: implicit by design
  Result(Error error) : m_state(std::move(error)) {}  // NOLINT: implicit by design

  bool IsOk() const { return m_state.index() == 0; }
  explicit operator bool() const { return IsOk(); }

  const T& Value() const& {
    assert(IsOk());
    return std::get<0>(m_state);
  }
  T& Value() & {
    assert(IsOk());
    return std::get<0>(m_state);
  }
  T&& Value() && {
    assert(IsOk());
    return std::get<0>(std::move(m_state));
  }
  const Error& GetError() const {
    assert(!IsOk());
    return std::get<1>(m_state);
  }
  const std::string& Message() const { return GetError().message; }

 private:
  std::variant<T, Error> m_state;
};

}  // namespace platform
