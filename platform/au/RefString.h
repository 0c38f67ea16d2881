#pragma once
// An immutable, reference-counted UTF-8 text handed across the component
// protocol (parameter names, the editor's location and class name). Create
// returns one reference owned by the caller; Release drops it and frees the
// text with the last reference.
#include <atomic>
#include <string>
#include <string_view>

namespace au {

class RefString {
public:
    static RefString* Create(std::string_view text);

    RefString* Retain();
    void Release();

    const std::string& str() const { return text_; }
    const char* c_str() const { return text_.c_str(); }
    int RetainCount() const { return count_.load(std::memory_order_acquire); }

    RefString(const RefString&) = delete;
    RefString& operator=(const RefString&) = delete;

private:
    explicit RefString(std::string_view text);
    ~RefString() = default;

    std::atomic<int> count_{1};
    std::string text_;
};

}  // namespace au
