#include "support/Base64.h"

#include <array>

namespace tervala {

namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valueOf(char c) {
    auto position = alphabet.find(c);
    return position == std::string_view::npos ? -1 : static_cast<int>(position);
}

}  // namespace

std::string base64Encode(const Data& data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < data.size(); i += 3) {
        const std::size_t left = data.size() - i;
        std::uint32_t chunk = static_cast<std::uint32_t>(data[i]) << 16;
        if (left > 1) {
            chunk |= static_cast<std::uint32_t>(data[i + 1]) << 8;
        }
        if (left > 2) {
            chunk |= data[i + 2];
        }
        out.push_back(alphabet[(chunk >> 18) & 63]);
        out.push_back(alphabet[(chunk >> 12) & 63]);
        out.push_back(left > 1 ? alphabet[(chunk >> 6) & 63] : '=');
        out.push_back(left > 2 ? alphabet[chunk & 63] : '=');
    }
    return out;
}

std::optional<Data> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    Data out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::array<int, 4> values{};
        int padding = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            const bool last = i + 4 == text.size();
            if (c == '=' && last && k >= 2) {
                ++padding;
                values[k] = 0;
                continue;
            }
            if (padding > 0 || (values[k] = valueOf(c)) < 0) {
                return std::nullopt;
            }
        }
        const auto chunk = static_cast<std::uint32_t>(values[0] << 18 | values[1] << 12 |
                                                      values[2] << 6 | values[3]);
        out.push_back(static_cast<std::uint8_t>(chunk >> 16));
        if (padding < 2) {
            out.push_back(static_cast<std::uint8_t>(chunk >> 8));
        }
        if (padding < 1) {
            out.push_back(static_cast<std::uint8_t>(chunk));
        }
    }
    return out;
}

}  // namespace tervala
