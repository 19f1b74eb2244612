#include "platform/qt/KeyCodes.h"

#include <utility>

namespace tervala::qt {

namespace {

// {evdev code, virtual key code}; evdev codes are from linux/input-event-codes.h.
constexpr std::pair<std::uint16_t, std::uint16_t> places[] = {
    {1, 53},  {2, 18},  {3, 19},  {4, 20},   {5, 21},    {6, 23},    {7, 22},    {8, 26},
    {9, 28},  {10, 25}, {11, 29}, {12, 27},  {13, 24},   {14, 51},   {15, 48},   {16, 12},
    {17, 13}, {18, 14}, {19, 15}, {20, 17},  {21, 16},   {22, 32},   {23, 34},   {24, 31},
    {25, 35}, {26, 33}, {27, 30}, {28, 36},  {30, 0},    {31, 1},    {32, 2},    {33, 3},
    {34, 5},  {35, 4},  {36, 38}, {37, 40},  {38, 37},   {39, 41},   {40, 39},   {41, 50},
    {43, 42}, {44, 6},  {45, 7},  {46, 8},   {47, 9},    {48, 11},   {49, 45},   {50, 46},
    {51, 43}, {52, 47}, {53, 44}, {57, 49},  {59, 122},  {60, 120},  {61, 99},   {62, 118},
    {63, 96}, {64, 97}, {65, 98}, {66, 100}, {103, 126}, {105, 123}, {106, 124}, {108, 125},
};

constexpr std::uint32_t x11Offset = 8;

}  // namespace

std::optional<std::uint16_t> virtualKeyCode(std::uint32_t x11KeyCode) {
    if (x11KeyCode < x11Offset) {
        return std::nullopt;
    }
    for (const auto& [evdev, virtualKey] : places) {
        if (evdev == x11KeyCode - x11Offset) {
            return virtualKey;
        }
    }
    return std::nullopt;
}

}  // namespace tervala::qt
