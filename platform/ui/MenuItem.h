#pragma once
// One entry of a menu: a title, the action it sends (with no target it travels the
// responder chain), a key equivalent and an optional submenu.
#include <any>
#include <memory>
#include <string>

#include "platform/ui/Object.h"
#include "platform/ui/Responder.h"

namespace tsv::ui {

class Image;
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

    // A number the sender reads back (a slot, a value), a check mark, a picture.
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool state() const { return state_; }
    void setState(bool on) { state_ = on; }
    const Image* image() const { return image_.get(); }
    void setImage(std::shared_ptr<const Image> image) { image_ = std::move(image); }
    // What the item stands for, for the one who acts on it (a channel, a file, a
    // value): set by whoever builds the menu, read back as the same type, else null.
    void setRepresentedObject(std::any object) { representedObject_ = std::move(object); }
    template <class T>
    const T* representedObject() const { return std::any_cast<T>(&representedObject_); }

private:
    friend class Menu;
    std::string title_;
    Selector action_;
    std::string keyEquivalent_;
    Responder* target_ = nullptr;
    std::unique_ptr<Menu> submenu_;
    Menu* menu_ = nullptr;
    int tag_ = 0;
    bool state_ = false;
    std::shared_ptr<const Image> image_;
    std::any representedObject_;
};

}  // namespace tsv::ui
