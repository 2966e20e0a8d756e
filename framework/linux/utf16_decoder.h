// Turns UTF-16 text into UTF-8 piece by piece, for readers that stream a file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace framework::backend {

// What is no character (a surrogate without its other half, a last odd byte) becomes U+FFFD,
// as the system's own conversion to UTF-8 gives it; nothing is dropped silently.
class Utf16Decoder {
public:
    explicit Utf16Decoder(bool bigEndian) : m_bigEndian(bigEndian) {}

    // The most bytes one Decode of length bytes writes.
    static constexpr std::size_t MaxOutput(std::size_t length) { return (length + 1) / 2 * 3 + 3; }
    // The most bytes Finish writes.
    static constexpr std::size_t kMaxFinish = 6;

    // Decodes the next length bytes of the text into out, which holds MaxOutput(length) bytes;
    // a code unit or surrogate pair split between pieces is kept for the next one. Gives the
    // count written.
    std::size_t Decode(const unsigned char* data, std::size_t length, char* out);

    // At the end of the text: writes what is still pending into out (kMaxFinish bytes).
    std::size_t Finish(char* out);

private:
    char* Unit(std::uint16_t unit, char* out);

    bool m_bigEndian;
    bool m_haveByte = false;  // the first byte of a code unit has come
    unsigned char m_byte = 0;
    std::uint16_t m_high = 0;  // a high surrogate waiting for its low one, else 0
};

}  // namespace framework::backend
