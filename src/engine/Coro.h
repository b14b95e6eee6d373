#pragma once
// The one place that includes coroutine support. Toolchains with a complete C++20 library get
// <coroutine>; older libc++ (the browser toolchain) only has <experimental/coroutine>. Everything
// else in the engine and above uses the names in engine::coro.
#if defined(__cpp_impl_coroutine) && __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::coro
#endif
