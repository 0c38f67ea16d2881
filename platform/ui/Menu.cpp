/*
 * Builds a menu that owns its items and hands out plain pointers to them, with lookups that answer
 * null on a miss.
 */
#include "platform/ui/Menu.h"

#include <utility>

namespace tsv::ui {

Menu::Menu(std::string title) : title_(std::move(title)) {}

Menu::~Menu() = default;

MenuItem* Menu::addItemWithTitle(const std::string& title, const Selector& action, const std::string& keyEquivalent) {
    items_.push_back(std::make_unique<MenuItem>(title, action, keyEquivalent));
    // Must precede setSubmenu(), which copies this pointer into the submenu as its parent.
    items_.back()->menu_ = this;
    return items_.back().get();
}

// With a null item the submenu is destroyed on return.
void Menu::setSubmenuForItem(std::unique_ptr<Menu> submenu, MenuItem* item) {
    if (item != nullptr) item->setSubmenu(std::move(submenu));
}

MenuItem* Menu::itemAtIndex(int index) const {
    if (index < 0 || index >= numberOfItems()) return nullptr;
    return items_[static_cast<std::size_t>(index)].get();
}

MenuItem* Menu::itemWithTitle(const std::string& title) const {
    for (const auto& item : items_) {
        if (item->title() == title) return item.get();
    }
    return nullptr;
}

}  // namespace tsv::ui
