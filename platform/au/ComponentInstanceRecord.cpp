/*
 * Defines the special members where AUBase.h is included, because unique_ptr needs the complete
 * type to delete it.
 */
#include "platform/au/ComponentInstanceRecord.h"

#include "platform/au/AUBase.h"

namespace au {

ComponentInstanceRecord::ComponentInstanceRecord() = default;
ComponentInstanceRecord::ComponentInstanceRecord(const ComponentDescription& d) : description(d) {}
ComponentInstanceRecord::~ComponentInstanceRecord() = default;

}  // namespace au
