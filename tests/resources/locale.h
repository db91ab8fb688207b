// Sets the locale variables for one test and restores them afterwards.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Records the three variables in names when constructed, then sets or removes each one, and puts
// the recorded state back on destruction, so a test that returns early still restores it. Changes
// a test makes to these variables while the scope lives are undone too.
class LocaleScope {
public:
    // Null leaves a variable unset.
    LocaleScope(const char *all, const char *messages, const char *lang) {
        const char *values[3] = {all, messages, lang};
        for (int i = 0; i < 3; ++i) {
            const char *old = std::getenv(names[i]);
            // Copied, because a later setenv may invalidate the pointer from getenv; nullopt keeps
            // an unset variable apart from an empty one.
            saved_[i] = old ? std::optional<std::string>(old) : std::nullopt;
            set(names[i], values[i]);
        }
    }
    explicit LocaleScope(const char *lang) : LocaleScope(nullptr, nullptr, lang) {}
    ~LocaleScope() {
        for (int i = 0; i < 3; ++i) set(names[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }
    LocaleScope(const LocaleScope &) = delete;
    LocaleScope &operator=(const LocaleScope &) = delete;

private:
    static void set(const char *name, const char *value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    static constexpr const char *names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::optional<std::string> saved_[3];
};

inline constexpr const char *german = "de_DE.UTF-8";
inline constexpr const char *english = "en_US.UTF-8";
