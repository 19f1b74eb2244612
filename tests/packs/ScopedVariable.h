#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace tervala::testing {

// An environment variable set (or unset) for as long as the object lives. Each test runs in a
// process of its own, and no thread of it reads the environment meanwhile.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) {  // NOLINT(concurrency-mt-unsafe)
            previous_ = old;
        }
        set(value);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    ~ScopedVariable() { set(previous_); }

private:
    void set(const std::optional<std::string>& value) const {
        if (value) {
            ::setenv(name_, value->c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
        } else {
            ::unsetenv(name_);  // NOLINT(concurrency-mt-unsafe)
        }
    }

    const char* name_;
    std::optional<std::string> previous_;
};

}  // namespace tervala::testing
