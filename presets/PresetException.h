#pragma once
// The error of the preset bank layer. `message` is one of the three fixed texts
// ("Save failed", "Load failed", "preset bank error"); `detail` optionally says why,
// for callers that show the error to a person.
#include <exception>
#include <string>

namespace vx {

class PresetException : public std::exception {
public:
    static constexpr const char* save_failed = "Save failed";
    static constexpr const char* load_failed = "Load failed";
    static constexpr const char* bank_error = "preset bank error";

    explicit PresetException(std::string message, std::string detail = {});

    const char* what() const noexcept override;
    const std::string& get_detail() const noexcept { return detail; }
    // The message, followed by ": " and the detail when there is one.
    std::string describe() const;

    std::string message;

private:
    std::string detail;
};

}  // namespace vx
