/*
 * Turns a tree of dictionaries into one run of bytes and back. Writing is a pair of functions that
 * call each other and append to a single vector. Reading mirrors them with a cursor that checks
 * the bytes left before each access, and the first mismatch returns false up the whole chain of
 * calls. Parse fills a local dictionary and hands it over only when the input is used up exactly.
 * The two sides share no layout table, so a change to one needs the same change to the other.
 */
#include "platform/au/PropertyListCodec.h"

#include <cstring>
#include <string>

namespace au {

namespace {

constexpr std::uint8_t kMagic[5] = {'T', 'S', 'V', 'P', 0x01};

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Shifting fixes the order as low byte first on any machine: 300 becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

void put_bytes(std::vector<std::uint8_t>& out, const void* p, std::size_t n) {
    put_u32(out, static_cast<std::uint32_t>(n));
    const auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

void put_dictionary(std::vector<std::uint8_t>& out, const PropertyDictionary& d);

void put_value(std::vector<std::uint8_t>& out, const PropertyValue& v) {
    switch (v.type()) {
        case PropertyValue::Type::Text:
            out.push_back('T');
            put_bytes(out, v.text().data(), v.text().size());
            break;
        case PropertyValue::Type::Number: {
            out.push_back('N');
            double x = v.number();
            std::uint64_t bits;
            // The bit pattern goes through an integer so that the shifts, not the machine, decide
            // the byte order: 1.0 is 0x3FF0000000000000 and ends in F0 3F.
            std::memcpy(&bits, &x, sizeof bits);
            for (int i = 0; i < 8; ++i) out.push_back(std::uint8_t(bits >> (8 * i)));
            break;
        }
        case PropertyValue::Type::Data:
            out.push_back('B');
            put_bytes(out, v.data().data(), v.data().size());
            break;
        case PropertyValue::Type::Dictionary:
            // No tag is pushed here, because put_dictionary writes its own 'D'.
            put_dictionary(out, v.dictionary());
            break;
    }
}

void put_dictionary(std::vector<std::uint8_t>& out, const PropertyDictionary& d) {
    out.push_back('D');
    put_u32(out, static_cast<std::uint32_t>(d.size()));
    // The map iterates in key order, so the order in which entries were set does not affect the
    // bytes.
    for (const auto& [key, value] : d.entries()) {
        put_bytes(out, key.data(), key.size());
        put_value(out, value);
    }
}

// A cursor over bytes it does not own. A failed byte, u32, u64 or span leaves the position
// unchanged; a failed dictionary or value may stop midway.
class Reader {
public:
    Reader(const std::uint8_t* p, std::size_t n) : p_(p), left_(n) {}

    bool done() const { return left_ == 0; }

    bool byte(std::uint8_t& b) {
        if (left_ < 1) return false;
        b = *p_++;
        --left_;
        return true;
    }

    bool u32(std::uint32_t& v) {
        if (left_ < 4) return false;
        // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more
        // shifted by 24 would not fit.
        v = std::uint32_t(p_[0]) | std::uint32_t(p_[1]) << 8 | std::uint32_t(p_[2]) << 16 |
            std::uint32_t(p_[3]) << 24;
        p_ += 4;
        left_ -= 4;
        return true;
    }

    bool u64(std::uint64_t& v) {
        if (left_ < 8) return false;
        v = 0;
        for (int i = 0; i < 8; ++i) v |= std::uint64_t(p_[i]) << (8 * i);
        p_ += 8;
        left_ -= 8;
        return true;
    }

    // Gives a pointer into the input, not a copy. The length is compared with what is left before
    // the pointer moves, so an oversized length never forms a pointer past the end.
    bool span(std::size_t n, const std::uint8_t*& start) {
        if (left_ < n) return false;
        start = p_;
        p_ += n;
        left_ -= n;
        return true;
    }

    bool dictionary(PropertyDictionary& out, int depth) {
        // The top level is depth 1, so 32 nested levels pass and the 33rd is refused, which also
        // bounds the recursion.
        if (depth > PropertyListCodec::kMaxDepth) return false;
        std::uint32_t count;
        if (!u32(count)) return false;
        // Every entry takes at least a key length and a tag.
        if (count > left_ / 5) return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t klen;
            const std::uint8_t* k;
            if (!u32(klen) || !span(klen, k)) return false;
            std::string key(reinterpret_cast<const char*>(k), klen);
            // A repeated key rejects the whole input instead of letting one of the two entries
            // win.
            if (out.contains(key)) return false;
            PropertyValue v;
            // The depth is passed on unchanged; only the 'D' case of value adds a level.
            if (!value(v, depth)) return false;
            out.set(key, std::move(v));
        }
        return true;
    }

    bool value(PropertyValue& out, int depth) {
        std::uint8_t tag;
        if (!byte(tag)) return false;
        switch (tag) {
            case 'T': {
                std::uint32_t n;
                const std::uint8_t* s;
                if (!u32(n) || !span(n, s)) return false;
                out = PropertyValue(std::string(reinterpret_cast<const char*>(s), n));
                return true;
            }
            case 'N': {
                std::uint64_t bits;
                if (!u64(bits)) return false;
                double x;
                std::memcpy(&x, &bits, sizeof x);
                out = PropertyValue(x);
                return true;
            }
            case 'B': {
                std::uint32_t n;
                const std::uint8_t* s;
                if (!u32(n) || !span(n, s)) return false;
                out = PropertyValue(std::vector<std::uint8_t>(s, s + n));
                return true;
            }
            case 'D': {
                PropertyDictionary d;
                if (!dictionary(d, depth + 1)) return false;
                out = PropertyValue(std::move(d));
                return true;
            }
            default:
                return false;
        }
    }

private:
    const std::uint8_t* p_;
    std::size_t left_;
};

}  // namespace

std::vector<std::uint8_t> PropertyListCodec::Serialise(const PropertyDictionary& dictionary) {
    std::vector<std::uint8_t> out(std::begin(kMagic), std::end(kMagic));
    put_dictionary(out, dictionary);
    return out;
}

bool PropertyListCodec::Parse(const std::uint8_t* bytes, std::size_t size, PropertyDictionary& out) {
    // Six bytes, the magic and a tag, are the least worth reading. An empty dictionary takes ten,
    // and the count read in dictionary() refuses the lengths between.
    if (!bytes || size < sizeof kMagic + 1) return false;
    if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return false;
    Reader r(bytes + sizeof kMagic, size - sizeof kMagic);
    std::uint8_t tag;
    // The tag is read here and not through value(), so that a text, number or data at the top
    // level is refused.
    if (!r.byte(tag) || tag != 'D') return false;
    PropertyDictionary parsed;
    if (!r.dictionary(parsed, 1) || !r.done()) return false;
    out = std::move(parsed);
    return true;
}

}  // namespace au
