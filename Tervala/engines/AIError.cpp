#include "Tervala/engines/AIError.h"

namespace tervala {

namespace {

std::string loginHint(AIProvider provider) {
    return provider == AIProvider::claude ? "터미널에서 claude 를 실행하고 /login"
                                          : "터미널에서 codex login";
}

std::string message(AIError::Kind kind, std::optional<AIProvider> provider) {
    switch (kind) {
        case AIError::Kind::notFound:
            return provider->displayName() + "을(를) 찾지 못했습니다. 설치되어 있는지 확인하십시오";
        case AIError::Kind::needsLogin:
            return provider->displayName() + " 로그인이 필요합니다 (" + loginHint(*provider) + ")";
        case AIError::Kind::failed:
            return "AI 번역에 실패했습니다. 잠시 뒤에 다시 누르십시오";
        case AIError::Kind::notConnected:
            return "고품질 번역을 쓰려면 설정에서 AI를 고르십시오";
        case AIError::Kind::timeout:
            break;
    }
    return "AI 응답이 너무 오래 걸려 그대로 두었습니다";
}

}  // namespace

AIError::AIError(Kind kind, std::optional<AIProvider> provider, std::string detail,
                 std::string reason)
    : std::runtime_error(message(kind, provider)),
      kind_(kind),
      provider_(provider),
      detail_(std::move(detail)),
      reason_(std::move(reason)) {}

AIError AIError::notFound(AIProvider provider) {
    return {Kind::notFound, provider, {}};
}
AIError AIError::needsLogin(AIProvider provider, std::string reason) {
    return {Kind::needsLogin, provider, {}, std::move(reason)};
}
AIError AIError::failed(std::string detail, std::string reason) {
    return {Kind::failed, std::nullopt, std::move(detail), std::move(reason)};
}
AIError AIError::notConnected() {
    return {Kind::notConnected, std::nullopt, {}};
}
AIError AIError::timeout(std::string reason) {
    return {Kind::timeout, std::nullopt, {}, std::move(reason)};
}

}  // namespace tervala
