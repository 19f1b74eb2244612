#pragma once

#include <stdexcept>
#include <string>

namespace tervala {

// The error the on-device translation service throws. The translate action tells the first
// three kinds apart; `other` is any further failure of the service.
class TranslationError : public std::runtime_error {
public:
    enum class Kind { notInstalled, nothingToTranslate, unsupportedLanguagePairing, other };

    explicit TranslationError(Kind kind, const std::string& description = {});

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace tervala
