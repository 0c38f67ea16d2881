#pragma once
// The component's entry function: every request of the component protocol
// reaches the effect through it. Open creates the component; every exception
// that escapes a request becomes its status: -108 (memFullErr) for exhausted
// memory, the carried code for an integer status, -1 for anything else.
#include "platform/au/ComponentInstanceRecord.h"
#include "platform/au/ComponentParameters.h"

// The component's type, subtype and manufacturer ('aufx', 'tsvr', 'Vlcr').
constexpr au::ComponentDescription kFxtsvrDescription{au::FourCharCode("aufx"), au::FourCharCode("tsvr"),
                                                      au::FourCharCode("Vlcr"), 0, 0};

au::OSStatus fxtsvrEntry(au::ComponentParameters* params, au::ComponentInstanceRecord* instance);
