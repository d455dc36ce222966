/*
 * Computes the CRC-16 that XMODEM-CRC packets carry and builds whole packets with it. The string
 * overload and BuildXModemPacket both reduce to the byte-span CRC, so sender and receiver check
 * against one routine.
 */
#include "core/protocol/xmodem_helpers.h"

#include <algorithm>

#include "core/common/errors.h"

namespace velinta {

namespace {

constexpr std::uint16_t kCrcPolynomial = 0x1021;
constexpr std::uint16_t kCrcTopBit = 0x8000;

}  // namespace

std::uint16_t CheckCRCCalc(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0;
    for (const std::uint8_t b : bytes) {
        // Each byte enters the top half of the register; eight shifts then move it out most
        // significant bit first, folding in the polynomial whenever a set bit leaves the top.
        crc = static_cast<std::uint16_t>(crc ^ (b << 8));
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & kCrcTopBit) != 0 ? static_cast<std::uint16_t>((crc << 1) ^ kCrcPolynomial)
                                          : static_cast<std::uint16_t>(crc << 1);
        }
    }
    return crc;
}

std::uint16_t CheckCRCCalc(std::string_view S, std::size_t n) {
    // A count beyond the text is clamped, so an n larger than S covers all of S.
    n = std::min(n, S.size());
    return CheckCRCCalc(std::span(reinterpret_cast<const std::uint8_t *>(S.data()), n));
}

Bytes StringToBytes(std::string_view S) { return Bytes(S.begin(), S.end()); }

std::array<std::uint8_t, 1 + kPacketAfterSoh> BuildXModemPacket(std::uint8_t blockNumber,
                                                                std::span<const std::uint8_t> data) {
    if (data.size() > kBlockPayload) throw ERangeError();
    std::array<std::uint8_t, 1 + kPacketAfterSoh> packet{};
    packet[0] = kSoh;
    packet[1] = blockNumber;
    packet[2] = static_cast<std::uint8_t>(0xFF - blockNumber);
    const auto payload = std::span(packet).subspan(3, kBlockPayload);
    // The data is copied and the rest of the 128 bytes is padded, so an empty span gives 128
    // padding bytes; the CRC covers only these payload bytes.
    std::fill(std::copy(data.begin(), data.end(), payload.begin()), payload.end(), kPadding);
    const std::uint16_t crc = CheckCRCCalc(payload);
    packet[3 + kBlockPayload] = static_cast<std::uint8_t>(crc >> 8);
    packet[4 + kBlockPayload] = static_cast<std::uint8_t>(crc & 0xFF);
    return packet;
}

}  // namespace velinta
