#pragma once
// The storage a host keeps for one opened component: the description it was
// opened with and, once the open request succeeded, the component itself.
#include <memory>

#include "platform/au/AUTypes.h"

namespace au {

struct ComponentInstanceRecord {
    ComponentInstanceRecord();
    explicit ComponentInstanceRecord(const ComponentDescription& description);
    ~ComponentInstanceRecord();
    ComponentInstanceRecord(const ComponentInstanceRecord&) = delete;
    ComponentInstanceRecord& operator=(const ComponentInstanceRecord&) = delete;

    ComponentDescription description{};
    std::unique_ptr<AUBase> component;
};

}  // namespace au
