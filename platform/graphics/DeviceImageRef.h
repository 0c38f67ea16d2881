#pragma once
// Owns one reference to a DeviceImage; copies retain, destruction releases.
//
//   auto image = tsv::platform::DeviceImageRef::adopt(helper->get_device_bitmap());
//   draw(image->data(), image->width(), image->height(), image->stride());
#include <utility>

#include "platform/graphics/DeviceImage.h"

namespace tsv::platform {

class DeviceImageRef {
public:
    DeviceImageRef() = default;

    // Takes over the reference that the handle's creator handed out.
    static DeviceImageRef adopt(void* handle) { return DeviceImageRef(DeviceImage::from_handle(handle)); }
    static DeviceImageRef adopt(DeviceImage* image) { return DeviceImageRef(image); }

    DeviceImageRef(const DeviceImageRef& other) : image_(other.image_) {
        if (image_) image_->retain();
    }
    DeviceImageRef(DeviceImageRef&& other) noexcept : image_(std::exchange(other.image_, nullptr)) {}
    DeviceImageRef& operator=(DeviceImageRef other) noexcept {
        std::swap(image_, other.image_);
        return *this;
    }
    ~DeviceImageRef() {
        if (image_) image_->release();
    }

    DeviceImage* get() const { return image_; }
    DeviceImage* operator->() const { return image_; }
    explicit operator bool() const { return image_ != nullptr; }

private:
    explicit DeviceImageRef(DeviceImage* image) : image_(image) {}
    DeviceImage* image_ = nullptr;
};

}  // namespace tsv::platform
