#include "platform/linux/KeyPlaces.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using tervala::linuxdesktop::evdevCode;
using tervala::linuxdesktop::virtualKeyCode;

struct Place {
    const char* name;
    std::uint16_t virtualKeyCode;
    std::uint16_t evdevCode;
};

// Letters, the keys around them and the navigation and function keys a shortcut may take,
// which the settings window records and the X11 and Wayland backends grab alike.
TEST(KeyPlacesTest, EveryPlaceIsTheSameKeyBothWays) {
    const Place places[] = {
        {"A", 0, 30},         {"C", 8, 46},           {"V", 9, 47},         {"Space", 49, 57},
        {"Escape", 53, 1},    {"Command", 55, 125},   {"F9", 101, 67},      {"F10", 109, 68},
        {"F11", 103, 87},     {"F12", 111, 88},       {"Home", 115, 102},   {"End", 119, 107},
        {"PageUp", 116, 104}, {"PageDown", 121, 109}, {"Delete", 117, 111}, {"Left", 123, 105},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        EXPECT_EQ(evdevCode(place.virtualKeyCode), place.evdevCode);
        EXPECT_EQ(virtualKeyCode(place.evdevCode), place.virtualKeyCode);
    }
}

TEST(KeyPlacesTest, KeysWithoutAPlaceAreNone) {
    EXPECT_EQ(evdevCode(0xFFFF), std::nullopt);
    EXPECT_EQ(virtualKeyCode(0), std::nullopt);
}

}  // namespace
