/*
 * Walks actions along the responder chain until one is performed.
 */
#include "platform/ui/Responder.h"

namespace tsv::ui {

bool Responder::performAction(const Selector&, Object*) { return false; }

bool Responder::tryToPerform(const Selector& action, Object* sender) {
    for (Responder* r = this; r != nullptr; r = r->nextResponder()) {
        if (r->performAction(action, sender)) return true;
    }
    return false;
}

bool Responder::sendAction(const Selector& action, Responder* target, Object* sender, Responder* start) {
    if (action.empty()) return false;
    // A given target has the last word: if it refuses, the chain is not tried.
    if (target != nullptr) return target->performAction(action, sender);
    // Without a start responder the action goes nowhere.
    return start != nullptr && start->tryToPerform(action, sender);
}

}  // namespace tsv::ui
