#pragma once
// A responder at the end of a window's responder chain that performs every action
// and remembers the actions and their senders in order.
#include <string>
#include <vector>

#include "platform/ui/Responder.h"

namespace tsv::editor::test {

class ActionRecorder : public ui::Responder {
public:
    struct Entry {
        std::string action;
        ui::Object* sender;
    };

    bool performAction(const ui::Selector& action, ui::Object* sender) override {
        for (const std::string& skip : ignored)
            if (action == skip) return true;
        entries.push_back(Entry{action, sender});
        return true;
    }

    std::vector<std::string> actions() const {
        std::vector<std::string> names;
        for (const Entry& e : entries) names.push_back(e.action);
        return names;
    }

    std::vector<Entry> entries;
    // Actions performed but not written down.
    std::vector<std::string> ignored;
};

}  // namespace tsv::editor::test
