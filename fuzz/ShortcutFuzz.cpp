// The stored shortcuts as whatever bytes an older version, a hand edit or another program left
// under their keys: reading gives the stored pair or the default, never a crash, and whatever
// is read can be named, spoken and saved back to the same value.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "Tervala/shortcuts/Shortcut.h"
#include "fuzz/FuzzCheck.h"
#include "platform/sim/SimInputSources.h"
#include "support/MemoryDefaults.h"

using namespace tervala;

namespace {

// The pair a JSON object states when both members are integers that fit 32 bits unsigned.
std::optional<Shortcut> stated(const std::string& bytes) {
    const auto json = nlohmann::json::parse(bytes, nullptr, false);
    if (!json.is_object()) {
        return std::nullopt;
    }
    std::uint32_t members[2];
    const char* names[2] = {"keyCode", "modifiers"};
    for (int i = 0; i < 2; ++i) {
        const auto found = json.find(names[i]);
        if (found == json.end() || !found->is_number_integer()) {
            return std::nullopt;
        }
        // Read from its text, so that the check does not share the reader's arithmetic.
        const std::string text = found->dump();
        if (text.starts_with('-') || std::stoull(text) > 0xFFFFFFFFull) {
            return std::nullopt;
        }
        members[i] = static_cast<std::uint32_t>(std::stoull(text));
    }
    return Shortcut{members[0], members[1]};
}

void checkSlot(const std::string& bytes, Shortcut::Slot slot, const DesktopConventions& desktop,
               const sim::SimInputSources& layouts) {
    const char* key = slot == Shortcut::Slot::quick ? "shortcut" : "shortcutQuality";

    // The JSON text stored as a string is no data: the default.
    MemoryDefaults asString;
    asString.set(key, bytes);
    FUZZ_CHECK(Shortcut::stored(slot, asString, desktop) ==
               Shortcut::defaultShortcut(slot, desktop));

    MemoryDefaults asData;
    asData.set(key, dataOf(bytes));
    const Shortcut read = Shortcut::stored(slot, asData, desktop);
    FUZZ_CHECK(read == stated(bytes).value_or(Shortcut::defaultShortcut(slot, desktop)));
    FUZZ_CHECK(!read.displayString(desktop, layouts).empty());
    FUZZ_CHECK(!read.spokenString(desktop, layouts).empty());
    (void)read.isReserved(desktop, layouts);
    (void)read.eventFlags();

    Shortcut::save(read, slot, asData);
    FUZZ_CHECK(Shortcut::stored(slot, asData, desktop) == read);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const sim::SimInputSources layouts;
    static const DesktopConventions desktops[] = {DesktopConventions::macOS(),
                                                  DesktopConventions::linuxDesktop()};
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const DesktopConventions& desktop : desktops) {
        for (const Shortcut::Slot slot : Shortcut::allSlots) {
            checkSlot(bytes, slot, desktop, layouts);
        }
    }
    return 0;
}
