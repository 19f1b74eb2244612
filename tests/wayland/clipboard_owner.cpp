// Another program holding the clipboard for the tests on Wayland: it owns it through
// data-control with each TYPE served as the bytes of its FILE, until its standard input ends.
//   clipboard_owner TYPE FILE [TYPE FILE]...
#include <unistd.h>

#include <array>
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>

#include "platform/wayland/DataControlPasteboard.h"

int main(int argc, char** argv) {
    const std::span arguments(argv + 1, static_cast<std::size_t>(argc - 1));
    if (arguments.empty() || arguments.size() % 2 != 0) {
        std::cerr << "usage: clipboard_owner TYPE FILE [TYPE FILE]...\n";
        return 2;
    }
    tervala::PasteboardItem item;
    for (std::size_t index = 0; index < arguments.size(); index += 2) {
        std::ifstream file(arguments[index + 1], std::ios::binary);
        item.push_back({arguments[index], tervala::Data(std::istreambuf_iterator<char>(file), {})});
    }
    auto pasteboard =
        tervala::wayland::DataControlPasteboard::open(tervala::wayland::WaylandConnection::open());
    if (!pasteboard) {
        std::cerr << "clipboard_owner: the compositor offers no data control\n";
        return 1;
    }
    std::vector<tervala::PasteboardItem> items;
    items.push_back(std::move(item));
    if (!pasteboard->writeObjects(std::move(items))) {
        std::cerr << "clipboard_owner: the compositor did not take the clipboard\n";
        return 1;
    }
    std::cout << "owning" << std::endl;
    std::array<char, 64> ignored{};
    while (read(STDIN_FILENO, ignored.data(), ignored.size()) > 0) {
    }
    return 0;
}
