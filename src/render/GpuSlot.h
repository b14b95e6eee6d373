#pragma once
// Where a render device keeps its copy of a CPU resource (mesh buffers, a texture object). The
// device owns what it puts here; the CPU resource only carries it, so a lost context or a new
// device can drop these and re-upload from the CPU data. Copying a resource never copies its slot.
#include <cstdint>
#include <memory>

namespace render {

struct GpuObject {
  virtual ~GpuObject() = default;
  const void* owner = nullptr;   // the device that made it
  std::uint64_t generation = 0;  // the owner's context generation when it was made
  std::uint64_t version = 0;     // the resource version it holds
};

class GpuSlot {
 public:
  GpuSlot() = default;
  GpuSlot(const GpuSlot&) {}
  GpuSlot& operator=(const GpuSlot&) {
    m_object.reset();
    return *this;
  }
  GpuSlot(GpuSlot&&) noexcept = default;
  GpuSlot& operator=(GpuSlot&&) noexcept = default;

  GpuObject* Get() const { return m_object.get(); }
  void Set(std::unique_ptr<GpuObject> object) const { m_object = std::move(object); }
  void Reset() const { m_object.reset(); }

 private:
  mutable std::unique_ptr<GpuObject> m_object;
};

}  // namespace render
