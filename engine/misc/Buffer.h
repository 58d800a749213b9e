#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Zesty {

// A growable byte array written and read as a stream of bits. Bit n of the stream is
// bit n mod 8 of byte n / 8; multi-bit values go least significant bit first and
// multi-byte values least significant byte first. Writing appends at the end; reading
// past the end yields zeros and never reports an error.
class Buffer {
public:
    // The longest text a string record can carry: its 16-bit length is read back signed.
    static constexpr std::int32_t MaxStringLength = 32767;
    // The most bytes whose bit count a 32-bit position can address.
    static constexpr std::int32_t MaxBytes = 0x7FFFFFFF / 8;

    Buffer() = default;
    virtual ~Buffer() = default;
    Buffer(const Buffer&) = default;
    Buffer& operator=(const Buffer&) = default;
    Buffer(Buffer&&) noexcept = default;
    Buffer& operator=(Buffer&&) noexcept = default;

    void Reset();
    // Replaces the content by a copy of count bytes; the read and write positions stay.
    // A count below 0 or above MaxBytes leaves the buffer empty.
    void SetBytes(const void* bytes, std::int32_t count);
    void RewindRead() { readPos = 0; }
    // Moves the read position back to one taken from ReadPos, so a record read too far
    // can be left for its owner.
    void SeekRead(std::int32_t bitPos) { readPos = bitPos < 0 ? 0 : bitPos > dataBits ? dataBits : bitPos; }
    std::int32_t ByteLength() const { return (dataBits + 7) / 8; }
    const std::uint8_t* BytePointer() const { return bytes.empty() ? nullptr : bytes.data(); }
    bool IsReadDone() const { return readPos >= dataBits; }

    std::int32_t DataBits() const { return dataBits; }
    std::int32_t ReadPos() const { return readPos; }
    std::int32_t WritePos() const { return writePos; }

    void PutBits(std::int32_t value, std::int32_t count);
    void PutByte(std::uint8_t byte);
    void PutBool(bool flag);
    void PutInt32(std::int32_t value);
    void PutBytes(const void* bytes, std::int32_t count);
    // A 16-bit length, then the bytes. A text longer than MaxStringLength is cut there,
    // so its record never runs into the ones after it.
    void PutString(const std::string& text);

    std::uint32_t GetBits(std::int32_t count, bool signExtend);
    std::uint8_t GetByte();
    bool GetBool();
    std::int32_t GetInt32();
    void GetBytes(void* out, std::int32_t count);
    std::string GetString();

private:
    void RaiseDataBits()
    {
        if (writePos > dataBits)
            dataBits = writePos;
    }

    std::vector<std::uint8_t> bytes;
    std::int32_t dataBits = 0;
    std::int32_t readPos = 0;
    std::int32_t writePos = 0;
};

} // namespace Zesty
