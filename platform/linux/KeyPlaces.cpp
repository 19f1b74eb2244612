#include "platform/linux/KeyPlaces.h"

#include <array>

namespace tervala::linuxdesktop {

namespace {

struct Place {
    std::uint16_t virtualKeyCode;
    std::uint16_t evdevCode;
};

// Every key the core may name, by its place on an ANSI keyboard; evdev codes are those of
// linux/input-event-codes.h.
constexpr std::array places = std::to_array<Place>({
    {0, 30},    {1, 31},    {2, 32},    {3, 33},    {4, 35},   {5, 34},    {6, 44},    {7, 45},
    {8, 46},    {9, 47},    {10, 86},   {11, 48},   {12, 16},  {13, 17},   {14, 18},   {15, 19},
    {16, 21},   {17, 20},   {18, 2},    {19, 3},    {20, 4},   {21, 5},    {22, 7},    {23, 6},
    {24, 13},   {25, 10},   {26, 8},    {27, 12},   {28, 9},   {29, 11},   {30, 27},   {31, 24},
    {32, 22},   {33, 26},   {34, 23},   {35, 25},   {36, 28},  {37, 38},   {38, 36},   {39, 40},
    {40, 37},   {41, 39},   {42, 43},   {43, 51},   {44, 53},  {45, 49},   {46, 50},   {47, 52},
    {48, 15},   {49, 57},   {50, 41},   {51, 14},   {53, 1},   {55, 125},  {56, 42},   {57, 58},
    {58, 56},   {59, 29},   {60, 54},   {61, 100},  {62, 97},  {96, 63},   {97, 64},   {98, 65},
    {99, 61},   {100, 66},  {101, 67},  {103, 87},  {109, 68}, {111, 88},  {114, 110}, {115, 102},
    {116, 104}, {117, 111}, {118, 62},  {119, 107}, {120, 60}, {121, 109}, {122, 59},  {123, 105},
    {124, 106}, {125, 108}, {126, 103},
});

}  // namespace

std::optional<std::uint16_t> evdevCode(std::uint16_t virtualKeyCode) {
    for (const Place& place : places) {
        if (place.virtualKeyCode == virtualKeyCode) {
            return place.evdevCode;
        }
    }
    return std::nullopt;
}

std::optional<std::uint16_t> virtualKeyCode(std::uint16_t evdevCode) {
    for (const Place& place : places) {
        if (place.evdevCode == evdevCode) {
            return place.virtualKeyCode;
        }
    }
    return std::nullopt;
}

}  // namespace tervala::linuxdesktop
