/*
 * Keeps a text alive by an atomic count that starts at one; the Release that takes the last
 * reference deletes the object.
 */
#include "platform/au/RefString.h"

namespace au {

RefString::RefString(std::string_view text) : text_(text) {}

RefString* RefString::Create(std::string_view text) { return new RefString(text); }

RefString* RefString::Retain() {
    count_.fetch_add(1, std::memory_order_relaxed);
    return this;
}

void RefString::Release() {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

}  // namespace au
