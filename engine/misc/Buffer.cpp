/*
 * Implements the bit stream declared in Buffer.h. Writes go at writePos: a zeroed byte is appended
 * whenever a write reaches a new byte, and RaiseDataBits keeps dataBits at the furthest bit
 * written. Reads go from readPos on their own track and never fail. GetBits stops at the end of
 * the stored bytes, and GetByte returns 0 there. Every multi-byte value and string is built on
 * PutByte and GetByte, so each of them works at any bit alignment.
 */
#include "engine/misc/Buffer.h"

namespace Zesty {

void Buffer::Reset()
{
    bytes.clear();
    dataBits = 0;
    readPos = 0;
    writePos = 0;
}

void Buffer::SetBytes(const void* source, std::int32_t count)
{
    // Larger counts would overflow the bit length; such data cannot be held at all.
    if (count <= 0 || count > MaxBytes || source == nullptr) {
        bytes.clear();
        dataBits = 0;
        return;
    }
    const auto* first = static_cast<const std::uint8_t*>(source);
    bytes.assign(first, first + count);
    // The bit length is exact. For example, 3 bytes give dataBits = 24.
    dataBits = count * 8;
}

void Buffer::PutBits(std::int32_t value, std::int32_t count)
{
    const auto bits = static_cast<std::uint32_t>(value);
    // Each bit goes in turn to bit writePos % 8 of byte writePos / 8. For example, PutBits(5, 3)
    // at position 0 appends one byte, sets its bits 0 and 2 (giving 0x05), and leaves writePos at
    // 3.
    for (std::int32_t i = 0; i < count; ++i) {
        if (writePos % 8 == 0)
            bytes.push_back(0);
        // Bits above 31 of a 32-bit value are 0.
        if (i < 32 && ((bits >> i) & 1u) != 0)
            bytes[static_cast<std::size_t>(writePos / 8)] |= static_cast<std::uint8_t>(1u << (writePos % 8));
        ++writePos;
    }
    RaiseDataBits();
}

void Buffer::PutByte(std::uint8_t byte)
{
    // When unaligned, the byte's low 8 - k bits fill the top of the current byte and its high k
    // bits start a new one. For example, with k = 3 and 0xFF, the current byte gets 0xF8 and the
    // new byte is 0x07.
    const int k = writePos % 8;
    if (k == 0) {
        bytes.push_back(byte);
    } else {
        bytes[static_cast<std::size_t>(writePos / 8)] |= static_cast<std::uint8_t>(byte << k);
        bytes.push_back(static_cast<std::uint8_t>(byte >> (8 - k)));
    }
    writePos += 8;
    RaiseDataBits();
}

void Buffer::PutBool(bool flag)
{
    // A bool takes a whole byte, not one bit, so it reads back only through GetBool or GetByte.
    PutByte(flag ? 1 : 0);
}

void Buffer::PutInt32(std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        PutByte(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Buffer::PutBytes(const void* source, std::int32_t count)
{
    const auto* p = static_cast<const std::uint8_t*>(source);
    for (std::int32_t i = 0; i < count; ++i)
        PutByte(p[i]);
}

void Buffer::PutString(const std::string& text)
{
    const std::size_t length = text.size() > static_cast<std::size_t>(MaxStringLength)
                                   ? static_cast<std::size_t>(MaxStringLength)
                                   : text.size();
    // The length goes low byte first, then the raw bytes follow with no terminator.
    PutByte(static_cast<std::uint8_t>(length & 0xFF));
    PutByte(static_cast<std::uint8_t>(length >> 8));
    for (std::size_t i = 0; i < length; ++i)
        PutByte(static_cast<std::uint8_t>(text[i]));
}

std::uint32_t Buffer::GetBits(std::int32_t count, bool signExtend)
{
    std::uint32_t result = 0;
    std::uint32_t last = 0;
    const std::size_t stored = bytes.size();
    for (std::int32_t i = 0; i < count; ++i) {
        if (static_cast<std::size_t>(readPos / 8) >= stored)
            break;
        // Bit i of the result is the i-th bit read. Once the stored bytes run out, the loop stops
        // and the remaining bits stay 0.
        const std::uint32_t bit = (bytes[static_cast<std::size_t>(readPos / 8)] >> (readPos % 8)) & 1u;
        ++readPos;
        if (bit != 0 && i < 32)
            result |= 1u << i;
        last = bit;
    }
    // Sign extension copies the last bit actually read into every bit from count upward. For
    // example, with count 3 and bits 1, 0, 1, the result 5 becomes 0xFFFFFFFD, which is -3.
    if (signExtend && last != 0 && count < 32)
        result |= ~0u << count;
    return result;
}

std::uint8_t Buffer::GetByte()
{
    const std::size_t stored = bytes.size();
    // Fewer than 8 stored bits from readPos on: nothing is consumed.
    if (static_cast<std::size_t>((readPos + 7) / 8) >= stored)
        return 0;
    const int k = readPos % 8;
    const auto index = static_cast<std::size_t>(readPos / 8);
    std::uint8_t result = 0;
    if (k == 0)
        result = bytes[index];
    else
        result = static_cast<std::uint8_t>((bytes[index] >> k) | (bytes[index + 1] << (8 - k)));
    readPos += 8;
    return result;
}

bool Buffer::GetBool()
{
    return GetByte() != 0;
}

std::int32_t Buffer::GetInt32()
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(GetByte()) << (8 * i);
    return static_cast<std::int32_t>(v);
}

void Buffer::GetBytes(void* out, std::int32_t count)
{
    auto* p = static_cast<std::uint8_t*>(out);
    for (std::int32_t i = 0; i < count; ++i)
        p[i] = GetByte();
}

std::string Buffer::GetString()
{
    const std::uint8_t low = GetByte();
    const std::uint8_t high = GetByte();
    // The length is read as signed. A high byte of 0x80 or more gives a negative length and an
    // empty string, but the two length bytes are still consumed.
    const auto length = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
    std::string text;
    if (length > 0) {
        text.reserve(static_cast<std::size_t>(length));
        for (std::int16_t i = 0; i < length; ++i)
            text.push_back(static_cast<char>(GetByte()));
    }
    return text;
}

} // namespace Zesty
