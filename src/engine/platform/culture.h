#pragma once
#include <cstdint>
#include <string>

namespace engine {

// The device's culture (an ICU locale name such as "en_US" or "de_DE").
class Culture {
public:
    Culture();  // from LANG, else "en_US"
    explicit Culture(std::string locale) : locale_(std::move(locale)) {}
    const std::string& locale() const { return locale_; }

    // "n0"/"N0": grouped thousands, no decimals ("12,345" in en_US, "12.345" in de_DE).
    std::string formatN0(int64_t value) const;

    // From a LANG-style value ("de_DE.UTF-8", "C", "") to a locale name.
    static std::string fromLang(const char* lang);

private:
    std::string locale_;
};

}  // namespace engine
