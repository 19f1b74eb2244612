#include "platform/TranslationError.h"

namespace tervala {

namespace {

std::string describe(TranslationError::Kind kind) {
    switch (kind) {
        case TranslationError::Kind::notInstalled:
            return "The language pack is not installed";
        case TranslationError::Kind::nothingToTranslate:
            return "There is nothing to translate";
        case TranslationError::Kind::unsupportedLanguagePairing:
            return "The language pairing is not supported";
        case TranslationError::Kind::other:
            break;
    }
    return "The translation failed";
}

}  // namespace

TranslationError::TranslationError(Kind kind, const std::string& description)
    : std::runtime_error(description.empty() ? describe(kind) : description), kind_(kind) {}

}  // namespace tervala
