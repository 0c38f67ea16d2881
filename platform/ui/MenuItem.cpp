/*
 * Stores an item's data and links its submenu to the menu holding the item.
 */
#include "platform/ui/MenuItem.h"

#include <utility>

#include "platform/ui/Menu.h"

namespace tsv::ui {

MenuItem::MenuItem(std::string title, Selector action, std::string keyEquivalent)
    : title_(std::move(title)), action_(std::move(action)), keyEquivalent_(std::move(keyEquivalent)) {}

MenuItem::~MenuItem() = default;

void MenuItem::setSubmenu(std::unique_ptr<Menu> submenu) {
    // Destroys an earlier submenu; passing null just removes it.
    submenu_ = std::move(submenu);
    if (submenu_) submenu_->supermenu_ = menu_;
}

}  // namespace tsv::ui
