/*
 * Grows a scope's element list on demand and looks elements up by index.
 */
#include "platform/au/AUScope.h"

#include "platform/au/AUInputElement.h"
#include "platform/au/AUOutputElement.h"

namespace au {

void AUScope::CreateElements(std::uint32_t count) {
    // With one element present and count 3, two are added; existing elements keep their addresses
    // and parameters.
    while (elements_.size() < count) {
        switch (scope_) {
            case kAudioUnitScope_Input: elements_.push_back(std::make_unique<AUInputElement>()); break;
            case kAudioUnitScope_Output: elements_.push_back(std::make_unique<AUOutputElement>()); break;
            default: elements_.push_back(std::make_unique<AUElement>()); break;
        }
    }
}

AUElement* AUScope::GetElement(AudioUnitElement index) const {
    // An index past the end gives null.
    return index < elements_.size() ? elements_[index].get() : nullptr;
}

}  // namespace au
