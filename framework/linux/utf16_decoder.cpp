/*
 * Turns UTF-16 bytes in either byte order into UTF-8, chunk by chunk. A leftover odd byte and a
 * pending high surrogate are kept in members, so a code unit or a surrogate pair split between
 * Decode calls still decodes. Finish turns whatever is still pending into U+FFFD.
 */
#include "utf16_decoder.h"

namespace framework::backend {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHigh(std::uint16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(std::uint16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Writes one to four bytes; for example, 0xE9 becomes 0xC3 0xA9.
char* Encode(char32_t c, char* out) {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

}  // namespace

char* Utf16Decoder::Unit(std::uint16_t unit, char* out) {
    if (m_high != 0) {
        if (IsLow(unit)) {
            // For example, 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            const char32_t c = 0x10000 + ((char32_t{m_high} - 0xD800) << 10) + (unit - 0xDC00);
            m_high = 0;
            return Encode(c, out);
        }
        // A high surrogate not followed by a low one becomes U+FFFD, and the current unit is then
        // decoded on its own.
        m_high = 0;
        out = Encode(kReplacement, out);
    }
    if (IsHigh(unit)) {
        m_high = unit;
        return out;
    }
    // A low surrogate without a high one before it also becomes U+FFFD.
    return Encode(IsLow(unit) ? kReplacement : char32_t{unit}, out);
}

std::size_t Utf16Decoder::Decode(const unsigned char* data, std::size_t length, char* out) {
    char* const start = out;
    for (std::size_t i = 0; i < length; ++i) {
        // An odd byte waits in m_byte, even across calls, until its partner arrives.
        if (!m_haveByte) {
            m_byte = data[i];
            m_haveByte = true;
            continue;
        }
        m_haveByte = false;
        const unsigned char first = m_byte;
        const unsigned char second = data[i];
        // In big-endian order the first byte is the high byte.
        out = Unit(m_bigEndian ? static_cast<std::uint16_t>(first << 8 | second)
                               : static_cast<std::uint16_t>(second << 8 | first),
                   out);
    }
    return static_cast<std::size_t>(out - start);
}

std::size_t Utf16Decoder::Finish(char* out) {
    char* const start = out;
    if (m_high != 0) {
        m_high = 0;
        out = Encode(kReplacement, out);
    }
    // Half a code unit is no character either.
    if (m_haveByte) {
        m_haveByte = false;
        out = Encode(kReplacement, out);
    }
    return static_cast<std::size_t>(out - start);
}

}  // namespace framework::backend
