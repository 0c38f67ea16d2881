/*
 * Keeps a member for each kind of value side by side, with a type tag that says which one counts.
 * The nested dictionary sits behind a pointer, because a dictionary itself contains values; the
 * special members are defined here, where that type is complete. Copying clones the whole tree,
 * while moving passes the pointer on.
 */
#include "platform/au/PropertyValue.h"

#include <utility>

#include "platform/au/PropertyDictionary.h"

namespace au {

namespace {
// The accessors return references, so a mismatched type needs an object that outlives the call.
const std::string kNoText;
const std::vector<std::uint8_t> kNoData;
const PropertyDictionary kNoDictionary;
}  // namespace

PropertyValue::PropertyValue() = default;
PropertyValue::PropertyValue(std::string text) : type_(Type::Text), text_(std::move(text)) {}
PropertyValue::PropertyValue(const char* text) : type_(Type::Text), text_(text ? text : "") {}
PropertyValue::PropertyValue(double number) : type_(Type::Number), number_(number) {}
PropertyValue::PropertyValue(std::vector<std::uint8_t> data) : type_(Type::Data), data_(std::move(data)) {}
PropertyValue::PropertyValue(const PropertyDictionary& dictionary)
    : type_(Type::Dictionary), dictionary_(std::make_unique<PropertyDictionary>(dictionary)) {}
PropertyValue::PropertyValue(PropertyDictionary&& dictionary)
    : type_(Type::Dictionary), dictionary_(std::make_unique<PropertyDictionary>(std::move(dictionary))) {}

PropertyValue::PropertyValue(const PropertyValue& other)
    : type_(other.type_),
      text_(other.text_),
      number_(other.number_),
      data_(other.data_),
      dictionary_(other.dictionary_ ? std::make_unique<PropertyDictionary>(*other.dictionary_) : nullptr) {}

PropertyValue::PropertyValue(PropertyValue&& other) noexcept = default;

PropertyValue& PropertyValue::operator=(const PropertyValue& other) {
    if (this != &other) {
        // The copy is finished before anything here changes, so a failed allocation leaves this
        // value intact, and other may even lie inside this value's own dictionary.
        PropertyValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

PropertyValue& PropertyValue::operator=(PropertyValue&& other) noexcept = default;
PropertyValue::~PropertyValue() = default;

const std::string& PropertyValue::text() const { return type_ == Type::Text ? text_ : kNoText; }
double PropertyValue::number() const { return type_ == Type::Number ? number_ : 0.0; }
const std::vector<std::uint8_t>& PropertyValue::data() const { return type_ == Type::Data ? data_ : kNoData; }
const PropertyDictionary& PropertyValue::dictionary() const {
    // A moved-from value keeps its Dictionary tag but has a null pointer, hence the second test.
    return type_ == Type::Dictionary && dictionary_ ? *dictionary_ : kNoDictionary;
}

bool PropertyValue::operator==(const PropertyValue& other) const {
    if (type_ != other.type_) return false;
    switch (type_) {
        case Type::Text: return text_ == other.text_;
        // NaN is unequal to itself, so a value holding it differs even from its own copy.
        case Type::Number: return number_ == other.number_;
        case Type::Data: return data_ == other.data_;
        case Type::Dictionary: return dictionary() == other.dictionary();
    }
    return false;
}

}  // namespace au
