#pragma once
// A scope's elements. The global scope holds one plain element, the input and
// output scopes hold input and output elements.
#include <memory>
#include <vector>

#include "platform/au/AUElement.h"

namespace au {

class AUScope {
public:
    explicit AUScope(AudioUnitScope scope) : scope_(scope) {}

    AudioUnitScope GetScope() const { return scope_; }

    // Creates count elements of the scope's kind; does nothing when they exist.
    void CreateElements(std::uint32_t count);
    std::uint32_t GetNumberOfElements() const { return static_cast<std::uint32_t>(elements_.size()); }
    AUElement* GetElement(AudioUnitElement index) const;

private:
    AudioUnitScope scope_;
    std::vector<std::unique_ptr<AUElement>> elements_;
};

}  // namespace au
