// The component's saved state as a host hands it back: bytes of the property-list
// form that ComponentHost::restore_state_bytes reads (the platform's dictionary with the
// parameter data and the "Bitmap64L" / "Bitmap64R" texts). Whatever the bytes, the
// restore must answer with a status. A state it accepted must save, and that saved
// state must restore and save again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/au/ComponentHost.h"
#include "platform/bundle/BundleRegistry.h"
#include "plugin/fxtsvrEntry.h"

namespace {

au::ComponentHost* host = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    REGISTER_BUNDLE(TSV_RESOURCE_SOURCE_DIR);
    host = new au::ComponentHost(fxtsvrEntry, kFxtsvrDescription);
    if (host->open() != au::noErr || host->configure(44100.0, 512) != au::noErr || host->initialize() != au::noErr)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (host->restore_state_bytes(data, size) != au::noErr) return 0;
    std::vector<std::uint8_t> first, second;
    if (host->save_state_bytes(first) != au::noErr) std::abort();
    if (host->restore_state_bytes(first.data(), first.size()) != au::noErr) std::abort();
    if (host->save_state_bytes(second) != au::noErr) std::abort();
    if (first != second) std::abort();
    return 0;
}
