// What each thread's side of the plug-in can reach, checked as it compiles: run() is
// given a RenderSide and a HandoverReader, and neither offers a worker's operation nor
// the writing end of a handover. The positive checks show that the probes do find the
// operations where they are.
#include "lv2/ComponentBridge.h"
#include "lv2/ControlSide.h"
#include "lv2/HandoverReader.h"
#include "lv2/RenderSide.h"

namespace tsv::lv2 {
namespace {

template <typename Side>
concept SelectsPrograms = requires(Side& side, float (&values)[kParameterCount]) { side.select_program(0, values); };
template <typename Side>
concept InstallsBitmaps = requires(Side& side) { side.install_bitmap(0, "", ""); };
template <typename Side>
concept HandsValuesOver = requires(Side& side, const plugin::ValuesToApply& values) { side.hand_over_values(values); };
template <typename Side>
concept PublishesNotices = requires(Side& side) { side.publish_notices(0u); };

static_assert(!SelectsPrograms<RenderSide> && !InstallsBitmaps<RenderSide>);
static_assert(SelectsPrograms<ComponentBridge> && InstallsBitmaps<ComponentBridge>);
static_assert(!HandsValuesOver<HandoverReader> && !PublishesNotices<HandoverReader>);
static_assert(HandsValuesOver<ControlSide> && PublishesNotices<ControlSide>);

}  // namespace
}  // namespace tsv::lv2
