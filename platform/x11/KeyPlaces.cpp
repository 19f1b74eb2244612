#include "platform/x11/KeyPlaces.h"

#include <X11/X.h>

#include <array>
#include <utility>

namespace tervala::x11 {

namespace {

struct Row {
    std::uint16_t virtualKeyCode;
    KeyPlace place;
};

// Every key the core may name, by its place on an ANSI keyboard.
constexpr std::array rows = std::to_array<Row>({
    {0, {38}},    {1, {39}},    {2, {40}},    {3, {41}},    {4, {43}},    {5, {42}},    {6, {52}},
    {7, {53}},    {8, {54}},    {9, {55}},    {10, {94}},   {11, {56}},   {12, {24}},   {13, {25}},
    {14, {26}},   {15, {27}},   {16, {29}},   {17, {28}},   {18, {10}},   {19, {11}},   {20, {12}},
    {21, {13}},   {22, {15}},   {23, {14}},   {24, {21}},   {25, {18}},   {26, {16}},   {27, {20}},
    {28, {17}},   {29, {19}},   {30, {35}},   {31, {32}},   {32, {30}},   {33, {34}},   {34, {31}},
    {35, {33}},   {36, {36}},   {37, {46}},   {38, {44}},   {39, {48}},   {40, {45}},   {41, {47}},
    {42, {51}},   {43, {59}},   {44, {61}},   {45, {57}},   {46, {58}},   {47, {60}},   {48, {23}},
    {49, {65}},   {50, {49}},   {51, {22}},   {53, {9}},    {55, {133}},  {56, {50}},   {57, {66}},
    {58, {64}},   {59, {37}},   {60, {62}},   {61, {108}},  {62, {105}},  {96, {71}},   {97, {72}},
    {98, {73}},   {99, {69}},   {100, {74}},  {101, {75}},  {103, {95}},  {109, {76}},  {111, {96}},
    {114, {118}}, {115, {110}}, {116, {112}}, {117, {119}}, {118, {70}},  {119, {115}}, {120, {68}},
    {121, {117}}, {122, {67}},  {123, {113}}, {124, {114}}, {125, {116}}, {126, {111}},
});

// Carbon's modifier bits and the X11 modifiers Linux desktops give the same keys.
constexpr std::array modifierPairs = std::to_array<std::pair<std::uint32_t, unsigned int>>({
    {0x0100, Mod4Mask},  // command: the Super key
    {0x0200, ShiftMask},
    {0x0800, Mod1Mask},  // option: Alt
    {0x1000, ControlMask},
});

}  // namespace

std::optional<KeyPlace> keyPlace(std::uint16_t virtualKeyCode) {
    for (const Row& row : rows) {
        if (row.virtualKeyCode == virtualKeyCode) {
            return row.place;
        }
    }
    return std::nullopt;
}

unsigned int x11Modifiers(std::uint32_t carbonModifiers) {
    unsigned int mask = 0;
    for (const auto& [carbon, x11] : modifierPairs) {
        if ((carbonModifiers & carbon) != 0) {
            mask |= x11;
        }
    }
    return mask;
}

}  // namespace tervala::x11
