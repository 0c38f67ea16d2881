/*
 * A menu owns its items and each item owns its submenu, so destroying the top menu frees the whole
 * tree. The links back up are plain pointers that own nothing.
 */
#pragma once
// A titled list of menu items, each of which may open a submenu.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/MenuItem.h"

namespace tsv::ui {

class Menu : public Object {
public:
    explicit Menu(std::string title);
    ~Menu() override;

    const std::string& title() const { return title_; }

    MenuItem* addItemWithTitle(const std::string& title, const Selector& action, const std::string& keyEquivalent);
    void setSubmenuForItem(std::unique_ptr<Menu> submenu, MenuItem* item);

    int numberOfItems() const { return static_cast<int>(items_.size()); }
    MenuItem* itemAtIndex(int index) const;
    MenuItem* itemWithTitle(const std::string& title) const;
    Menu* supermenu() const { return supermenu_; }

private:
    // Lets MenuItem::setSubmenu() write supermenu_.
    friend class MenuItem;
    std::string title_;
    std::vector<std::unique_ptr<MenuItem>> items_;
    Menu* supermenu_ = nullptr;
};

}  // namespace tsv::ui
