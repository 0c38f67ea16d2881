// The plug-in module with an editor: its controllers make TessivarView for createView.
#include "vst3/TessivarController.h"
#include "vst3ui/TessivarView.h"

namespace {

const bool registered = [] {
    tsv::vst3::TessivarController::set_view_maker(&tsv::vst3ui::TessivarView::make);
    return true;
}();

}  // namespace
