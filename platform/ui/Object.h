#pragma once
// The root of the objects that can send actions: views, controls and menu items.

namespace tsv::ui {

class Object {
public:
    virtual ~Object() = default;
};

}  // namespace tsv::ui
