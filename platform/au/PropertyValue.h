#pragma once
// One value of a saved-state property list: a text, a number, a block of bytes
// or a nested dictionary. Values copy deeply.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace au {

class PropertyDictionary;

class PropertyValue {
public:
    enum class Type { Text, Number, Data, Dictionary };

    PropertyValue();  // the empty text
    PropertyValue(std::string text);
    PropertyValue(const char* text);
    PropertyValue(double number);
    PropertyValue(std::vector<std::uint8_t> data);
    PropertyValue(const PropertyDictionary& dictionary);
    PropertyValue(PropertyDictionary&& dictionary);

    PropertyValue(const PropertyValue& other);
    PropertyValue(PropertyValue&& other) noexcept;
    PropertyValue& operator=(const PropertyValue& other);
    PropertyValue& operator=(PropertyValue&& other) noexcept;
    ~PropertyValue();

    Type type() const { return type_; }
    bool is_text() const { return type_ == Type::Text; }
    bool is_number() const { return type_ == Type::Number; }
    bool is_data() const { return type_ == Type::Data; }
    bool is_dictionary() const { return type_ == Type::Dictionary; }

    // The accessors answer the held value; asking for another type gives an
    // empty text, 0, no bytes or an empty dictionary.
    const std::string& text() const;
    double number() const;
    const std::vector<std::uint8_t>& data() const;
    const PropertyDictionary& dictionary() const;

    bool operator==(const PropertyValue& other) const;

private:
    Type type_ = Type::Text;
    std::string text_;
    double number_ = 0.0;
    std::vector<std::uint8_t> data_;
    std::unique_ptr<PropertyDictionary> dictionary_;
};

}  // namespace au
