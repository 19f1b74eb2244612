/*
 * Keeps the values in an ordered map whose transparent comparator finds a string_view key without
 * building a string.
 */
#include "support/MemoryDefaults.h"

namespace tervala {

std::optional<DefaultsValue> MemoryDefaults::object(std::string_view key) const {
    auto found = values_.find(key);
    if (found == values_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void MemoryDefaults::set(std::string_view key, DefaultsValue value) {
    // Replaces the value of a key already present, where emplace would keep the old one.
    values_.insert_or_assign(std::string(key), std::move(value));
}

void MemoryDefaults::remove(std::string_view key) {
    auto found = values_.find(key);
    if (found != values_.end()) {
        values_.erase(found);
    }
}

std::map<std::string, DefaultsValue> MemoryDefaults::dictionary() const {
    return {values_.begin(), values_.end()};
}

}  // namespace tervala
