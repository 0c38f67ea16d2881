#pragma once
// An object in a responder chain. Actions are named by their selector text
// ("changedLoopStart:"); an action without a target travels the chain from a start
// responder until one performs it.
#include <string>

#include "platform/ui/Object.h"

namespace tsv::ui {

using Selector = std::string;

class Responder : public Object {
public:
    virtual Responder* nextResponder() const { return next_; }
    void setNextResponder(Responder* next) { next_ = next; }

    // Performs the action if this responder implements it; answers whether it did.
    virtual bool performAction(const Selector& action, Object* sender);

    // Offers the action to this responder and then to each next responder in turn.
    bool tryToPerform(const Selector& action, Object* sender);

    // Sends an action: to the target when there is one, otherwise along the chain
    // from start. Answers whether some responder performed it.
    static bool sendAction(const Selector& action, Responder* target, Object* sender, Responder* start);

private:
    Responder* next_ = nullptr;
};

}  // namespace tsv::ui
