/*
 * Turns a session state into one byte string and back: magic, version, entry count, then entries
 * of a key and a value, each preceded by its length. encode() writes just the parts that are set,
 * and decode() leaves absent parts unset. Numbers are put together by shifts, low byte first, so
 * the bytes do not depend on the machine's byte order. decode() collects into a separate state and
 * hands it over after the last check, so a failure leaves the caller's state as it was.
 */
#include "vst3/SessionState.h"

#include <cstring>
#include <string_view>

#include "plugin/fxtsvrProperties.h"

namespace tsv::vst3 {
namespace {

constexpr char kMagic[4] = {'T', 'S', 'V', '3'};

// Low byte first: 258 (0x102) becomes the bytes 02 01 00 00.
void put_u32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The lengths let a reader step over a key it does not know. A "program" entry takes 4 + 7 + 4 + 4
// = 19 bytes.
void put_entry(std::string& out, std::string_view key, std::string_view value) {
    put_u32(out, static_cast<std::uint32_t>(key.size()));
    out += key;
    put_u32(out, static_cast<std::uint32_t>(value.size()));
    out += value;
}

std::string bytes_of_u32(std::uint32_t v) {
    std::string out;
    put_u32(out, v);
    return out;
}

// A cursor over bytes it does not own: the string must outlive the reader and the views that
// text() returns. at_ never passes the end, so the subtractions from size() cannot wrap.
class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    bool u32(std::uint32_t& v) {
        if (bytes_.size() - at_ < 4) return false;
        v = 0;
        // Without the unsigned char cast, a byte from 0x80 up could be sign-extended and set the
        // bits above it.
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
        at_ += 4;
        return true;
    }
    bool text(std::string_view& v) {
        std::uint32_t size = 0;
        // The length is compared with what is left before it is used, so an oversized one fails
        // here. The length field itself stays consumed, which is why a caller has to give up after
        // false.
        if (!u32(size) || bytes_.size() - at_ < size) return false;
        v = std::string_view(bytes_).substr(at_, size);
        at_ += size;
        return true;
    }
    bool done() const { return at_ == bytes_.size(); }

private:
    const std::string& bytes_;
    std::size_t at_ = 0;
};

// Reads four bytes unchecked; both callers test the value's size beforehand.
std::uint32_t u32_of(std::string_view v) {
    std::uint32_t out = 0;
    for (int i = 0; i < 4; ++i) out |= std::uint32_t(static_cast<unsigned char>(v[i])) << (8 * i);
    return out;
}

}  // namespace

std::string SessionState::encode() const {
    std::string body;
    std::uint32_t count = 0;
    if (parameters) {
        std::string values;
        for (float v : *parameters) {
            std::uint32_t bits = 0;
            // Copying the bits brings each float back exactly, with no rounding through text.
            std::memcpy(&bits, &v, sizeof bits);
            put_u32(values, bits);
        }
        put_entry(body, "parameters", values);
        ++count;
    }
    if (program) {
        put_entry(body, "program", bytes_of_u32(static_cast<std::uint32_t>(*program)));
        ++count;
    }
    if (names) {
        std::string all;
        for (const std::string& name : *names) {
            // c_str() ends the copy at a name's first zero byte; an embedded one would otherwise
            // count as a terminator and shift the names after it.
            all.append(name.c_str());
            all += '\0';
        }
        put_entry(body, "names", all);
        ++count;
    }
    if (bank) {
        put_entry(body, "bank", *bank);
        ++count;
    }
    for (int channel = 0; channel < 2; ++channel) {
        if (!bitmaps[channel]) continue;
        put_entry(body, kBitmapStateKeys[channel], *bitmaps[channel]);
        ++count;
    }
    // The count is known once the entries are written, so the header is built last and put in
    // front of the body.
    std::string out(kMagic, sizeof kMagic);
    put_u32(out, kVersion);
    put_u32(out, count);
    return out + body;
}

bool SessionState::decode(const std::string& bytes, SessionState& out, std::string& error) {
    // 12 bytes are the magic, the version and the count, so the two u32() calls below cannot fail
    // and their results need no test.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        error = "The state is not a Tessivar state.";
        return false;
    }
    // This copy has to live as long as the reader, because keys and values are views into it.
    const std::string body = bytes.substr(sizeof kMagic);
    Reader reader(body);
    std::uint32_t version = 0;
    std::uint32_t count = 0;
    reader.u32(version);
    reader.u32(count);
    if (version == 0 || version > kVersion) {
        error = "The state is of version " + std::to_string(version) + "; this Tessivar reads version " +
                std::to_string(kVersion) + " and older.";
        return false;
    }
    SessionState state;
    // The count comes from the data but reserves no memory: one that is too large ends at the
    // first entry that cannot be read.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string_view key;
        std::string_view value;
        if (!reader.text(key) || !reader.text(value)) {
            error = "The state is cut short.";
            return false;
        }
        // A key that no branch matches is passed over, its value already consumed. A repeated key
        // replaces the earlier value.
        if (key == "parameters") {
            if (value.size() != 4 * kParameterCount) {
                error = "The state's parameters are not 55 values.";
                return false;
            }
            std::array<float, kParameterCount> values{};
            for (std::uint32_t p = 0; p < kParameterCount; ++p) {
                const std::uint32_t bits = u32_of(value.substr(4 * p, 4));
                std::memcpy(&values[p], &bits, sizeof bits);
            }
            state.parameters = values;
        } else if (key == "program") {
            // A value of the wrong size becomes -1 and so fails the same range test as a bad slot.
            const std::int32_t program = value.size() == 4 ? static_cast<std::int32_t>(u32_of(value)) : -1;
            if (program < 0 || program >= kProgramCount) {
                error = "The state's program is not a slot from 0 to 15.";
                return false;
            }
            state.program = program;
        } else if (key == "names") {
            std::array<std::string, kProgramCount> names;
            std::size_t at = 0;
            for (std::string& name : names) {
                // Two zero bytes in a row give an empty name; a missing terminator, as with only
                // 15 names, is an error.
                const std::size_t end = value.find('\0', at);
                if (end == std::string_view::npos) {
                    error = "The state's program names are not 16 names.";
                    return false;
                }
                name.assign(value.substr(at, end - at));
                at = end + 1;
            }
            state.names = names;
        } else if (key == "bank") {
            state.bank = std::string(value);
        } else if (key == kBitmapStateKeys[0] || key == kBitmapStateKeys[1]) {
            state.bitmaps[key == kBitmapStateKeys[0] ? 0 : 1] = std::string(value);
        }
    }
    // Catches a count smaller than the number of entries present, as well as bytes appended to the
    // state.
    if (!reader.done()) {
        error = "The state has bytes after its last entry.";
        return false;
    }
    out = std::move(state);
    return true;
}

}  // namespace tsv::vst3
