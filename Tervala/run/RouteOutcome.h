#pragma once

#include <string>

namespace tervala {

// How a translation route ended: done, with a message for the user, or handing the field to the
// keyboard route.
struct RouteOutcome {
    enum class Kind { done, message, useKeyboard };

    // The messages more than one route ends with.
    static constexpr const char* passwordField = "비밀번호 칸에서는 쓸 수 없습니다";
    static constexpr const char* noHangul = "바꿀 한글이 없습니다";
    static constexpr const char* fieldChanged = "그사이 글이 바뀌어 그대로 두었습니다";
    static constexpr const char* notAnswering = "프로그램이 응답하지 않아 그대로 두었습니다";
    static constexpr const char* terminal = "터미널에서는 쓸 수 없습니다";
    // The owner of the clipboard did not hand it over in time, so it could not be given back.
    static constexpr const char* clipboardUnreadable =
        "클립보드를 가진 프로그램이 답하지 않아 그대로 두었습니다";

    static RouteOutcome done() { return {Kind::done, {}}; }
    static RouteOutcome message(std::string text) { return {Kind::message, std::move(text)}; }
    static RouteOutcome useKeyboard() { return {Kind::useKeyboard, {}}; }

    Kind kind = Kind::done;
    std::string text;  // the message, for Kind::message
};

}  // namespace tervala
