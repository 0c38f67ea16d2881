/*
 * Turns bank XML into a GenericPresetBank by walking three levels: the bank element, its child
 * elements as presets, and their child elements as parameter entries. Bank and preset attributes
 * are first gathered in a map, so their order in the text does not matter and an absent one reads
 * as an empty string. Callers of read see the XmlException itself, while read_text turns it into a
 * PresetException.
 */
#include "presets/BankXmlReader.h"

#include <map>
#include <string>

#include "presets/PresetException.h"
#include "presets/XmlDocument.h"
#include "presets/XmlException.h"

namespace vx {

namespace {

using AttributeMap = std::map<std::string, std::string>;

AttributeMap collect_attributes(const XmlNode& element) {
    AttributeMap result;
    for (const XmlAttribute& a : element.attributes()) result.insert_or_assign(a.name(), a.value());
    return result;
}

std::string take(const AttributeMap& attributes, const std::string& name) {
    auto it = attributes.find(name);
    return it == attributes.end() ? std::string() : it->second;
}

std::unique_ptr<GenericPreset> read_preset(const XmlNode& element) {
    AttributeMap attributes = collect_attributes(element);
    auto preset = std::make_unique<GenericPreset>(take(attributes, "plugin"), take(attributes, "plugin-version"),
                                                  take(attributes, "name"));
    // The string overload stores even an empty text, so a preset without this attribute ends up
    // with an empty time, not the current one.
    preset->set_modified(take(attributes, "modified"));
    preset->group = take(attributes, "group");
    preset->sub_group = take(attributes, "sub-group");
    preset->author = take(attributes, "author");
    preset->tuning_map = take(attributes, "tuning-map");

    for (std::optional<XmlNode> param = element.first_child_element(); param; param = param->next_sibling_element()) {
        std::vector<XmlAttribute> list = param->attributes();
        std::string id;
        for (const XmlAttribute& a : list)
            if (a.name() == "id") id = a.value();
        // Creates the entry even if the element carries nothing but its id. A repeated id lands in
        // the same entry: value="1" followed by value="2" leaves "2", and attributes that only the
        // first element had stay. Without an id the key is the empty string.
        GenericPreset::Attributes& entry = preset->params[id];
        for (const XmlAttribute& a : list)
            if (a.name() != "id") entry.insert_or_assign(a.name(), a.value());
    }
    return preset;
}

}  // namespace

std::unique_ptr<GenericPresetBank> BankXmlReader::read(XmlDocument& document) {
    std::optional<XmlNode> node = document.first_child();
    // The name in full: an element such as <Bankrupt> is no bank.
    while (node && !(node->is_element() && node->name() == "Bank")) node = node->next_sibling();
    if (!node) throw XmlException("the document has no Bank element");

    auto bank = std::make_unique<GenericPresetBank>();
    AttributeMap attributes = collect_attributes(*node);
    bank->set_modified(take(attributes, "modified"));
    bank->name = take(attributes, "name");
    bank->author = take(attributes, "author");

    for (std::optional<XmlNode> preset = node->first_child_element(); preset; preset = preset->next_sibling_element())
        bank->presets.push_back(read_preset(*preset));
    return bank;
}

std::unique_ptr<GenericPresetBank> BankXmlReader::read_text(std::string_view text) {
    try {
        XmlDocument document;
        document.parse(text);
        return read(document);
    } catch (const XmlException& e) {
        throw PresetException(PresetException::load_failed, e.what());
    }
}

}  // namespace vx
