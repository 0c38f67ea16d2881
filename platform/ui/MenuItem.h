#pragma once
// One entry of a menu: a title, the action it sends (with no target it travels the
// responder chain), a key equivalent and an optional submenu.
#include <memory>
#include <string>

#include "platform/ui/Object.h"
#include "platform/ui/Responder.h"

namespace tsv::ui {

class Menu;

class MenuItem : public Object {
public:
    MenuItem(std::string title, Selector action, std::string keyEquivalent);
    ~MenuItem() override;

    const std::string& title() const { return title_; }
    const Selector& action() const { return action_; }
    const std::string& keyEquivalent() const { return keyEquivalent_; }
    Responder* target() const { return target_; }
    void setTarget(Responder* target) { target_ = target; }
    Menu* submenu() const { return submenu_.get(); }
    bool hasSubmenu() const { return submenu_ != nullptr; }
    void setSubmenu(std::unique_ptr<Menu> submenu);
    Menu* menu() const { return menu_; }

private:
    friend class Menu;
    std::string title_;
    Selector action_;
    std::string keyEquivalent_;
    Responder* target_ = nullptr;
    std::unique_ptr<Menu> submenu_;
    Menu* menu_ = nullptr;
};

}  // namespace tsv::ui
