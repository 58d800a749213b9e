/*
 * Tests Buffer, a growable bit stream that writes at a bit write position and reads back from a
 * separate bit read position. Bits go in lowest first. Multi-byte integers and string lengths go
 * low byte first, and a string is a 16-bit length followed by its bytes. Reads past the stored
 * bytes give zeros instead of failing. The tests pin down how far the read position then moves,
 * how SetBytes, Reset and copies treat the positions, and how oversized strings and counts are
 * cut.
 */
#include "engine/misc/Buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Zesty::Buffer;

namespace {

// A buffer with no storage has a null BytePointer, which gives an empty vector rather than a
// dereference.
std::vector<std::uint8_t> Bytes(const Buffer& b)
{
    const std::uint8_t* p = b.BytePointer();
    return p ? std::vector<std::uint8_t>(p, p + b.ByteLength()) : std::vector<std::uint8_t>{};
}

// Appends one bit per entry, so the first entry becomes bit 0: {1, 0, 1, 1, 0, 1} reads back as
// 0x2D.
Buffer FromBits(std::initializer_list<int> bits)
{
    Buffer b;
    for (int bit : bits)
        b.PutBits(bit, 1);
    return b;
}

} // namespace

TEST(Buffer, NewAndResetBuffersAreEmpty)
{
    Buffer b;
    EXPECT_EQ(b.BytePointer(), nullptr);
    EXPECT_EQ(b.ByteLength(), 0);
    EXPECT_TRUE(b.IsReadDone());
    b.PutInt32(7);
    EXPECT_NE(b.BytePointer(), nullptr);
    // Reset frees the storage as well as zeroing all three positions.
    b.Reset();
    EXPECT_EQ(b.BytePointer(), nullptr);
    EXPECT_EQ(b.DataBits(), 0);
    EXPECT_EQ(b.ReadPos(), 0);
    EXPECT_EQ(b.WritePos(), 0);
}

TEST(Buffer, BitsThenUnalignedByte)
{
    Buffer b;
    b.PutBits(5, 3);
    b.PutByte(0xFF);
    // The bits 101 fill bits 0 to 2 and the byte fills bits 3 to 10. That gives 0xFD, then 0x07 in
    // a second byte.
    EXPECT_EQ(Bytes(b), (std::vector<std::uint8_t>{0xFD, 0x07}));
    EXPECT_EQ(b.DataBits(), 11);
    EXPECT_EQ(b.WritePos(), 11);
    EXPECT_EQ(b.ByteLength(), 2);

    EXPECT_EQ(b.GetBits(3, false), 5u);
    EXPECT_EQ(b.GetByte(), 0xFF);
    EXPECT_EQ(b.ReadPos(), 11);
    EXPECT_TRUE(b.IsReadDone());
}

TEST(Buffer, SingleZeroBitAppendsAByte)
{
    Buffer b;
    // Even a lone zero bit adds a whole stored byte, while DataBits counts only that one bit.
    b.PutBits(0, 1);
    EXPECT_EQ(Bytes(b), (std::vector<std::uint8_t>{0x00}));
    EXPECT_EQ(b.DataBits(), 1);
}

TEST(Buffer, ByteReadConsumesPaddingBits)
{
    Buffer b;
    b.PutBits(1, 1);
    // A byte read from bit 0 takes the whole stored byte, so the read position jumps to 8, past
    // the single data bit.
    EXPECT_EQ(b.GetByte(), 1);
    EXPECT_EQ(b.ReadPos(), 8);
    EXPECT_TRUE(b.IsReadDone());
    // Nothing stored beyond: zero, and the position stays.
    EXPECT_EQ(b.GetByte(), 0);
    EXPECT_EQ(b.ReadPos(), 8);
}

TEST(Buffer, SignExtension)
{
    Buffer b = FromBits({1, 0, 1, 1, 0, 1});
    // Bit 5, the top of the six, is 1, so sign extension turns 0x2D into 0x2D - 64 = -19, which is
    // 0xFFFFFFED.
    EXPECT_EQ(b.GetBits(6, true), 0xFFFFFFEDu);
    b.RewindRead();
    EXPECT_EQ(b.GetBits(6, false), 0x2Du);

    Buffer full;
    full.PutBits(static_cast<std::int32_t>(0x80000001u), 32);
    // At 32 bits there is nothing left to extend, and the value comes back unchanged.
    EXPECT_EQ(full.GetBits(32, true), 0x80000001u);

    // A last bit of 0 extends nothing.
    Buffer positive = FromBits({1, 1, 0});
    EXPECT_EQ(positive.GetBits(3, true), 3u);
}

TEST(Buffer, BitsStopAtTheStoredBytes)
{
    Buffer b;
    b.PutBits(1, 1); // one byte stored, dataBits 1
    // The padding bits of the stored byte read as 0 and are consumed.
    EXPECT_EQ(b.GetBits(10, false), 1u);
    EXPECT_EQ(b.ReadPos(), 8);
    // Extension starts at the requested count even after stopping early.
    b.RewindRead();
    b.GetBits(7, false);
    EXPECT_EQ(b.GetBits(4, true), 0u); // last bit read is 0
    Buffer c;
    c.PutBits(0x80, 8);
    c.GetBits(7, false);
    // Only bit 7, which is 1, is left, so one bit is read. Bits 1 to 3 stay 0 and extension sets
    // bits 4 upward, giving 0xFFFFFFF1.
    EXPECT_EQ(c.GetBits(4, true), 0xFFFFFFF1u);
    EXPECT_EQ(c.ReadPos(), 8);
}

TEST(Buffer, MixedRecordsRoundTrip)
{
    Buffer b;
    b.PutBits(3, 2);
    b.PutInt32(-123456789);
    b.PutBits(0x1F, 5);
    b.PutBool(true);
    b.PutString("h\xE9llo");
    b.PutBits(-1, 3);
    b.PutBool(false);
    const std::uint8_t raw[] = {0x00, 0xAB, 0xFF};
    b.PutBytes(raw, 3);
    b.PutString("");
    b.PutInt32(INT32_MIN);

    // Each record is read back with its own type and width, in the order written. The string holds
    // a byte above 0x7F, which must come through unchanged.
    EXPECT_EQ(b.GetBits(2, false), 3u);
    EXPECT_EQ(b.GetInt32(), -123456789);
    EXPECT_EQ(b.GetBits(5, false), 0x1Fu);
    EXPECT_TRUE(b.GetBool());
    EXPECT_EQ(b.GetString(), "h\xE9llo");
    EXPECT_EQ(b.GetBits(3, true), 0xFFFFFFFFu);
    EXPECT_FALSE(b.GetBool());
    std::uint8_t back[3] = {};
    b.GetBytes(back, 3);
    EXPECT_EQ(back[0], 0x00);
    EXPECT_EQ(back[1], 0xAB);
    EXPECT_EQ(back[2], 0xFF);
    EXPECT_EQ(b.GetString(), "");
    EXPECT_EQ(b.GetInt32(), INT32_MIN);
    EXPECT_TRUE(b.IsReadDone());
}

TEST(Buffer, LayoutIsLowByteFirst)
{
    Buffer b;
    b.PutInt32(0x11223344);
    b.PutString("ab");
    // 0x11223344 goes out as 44 33 22 11. The string follows as a length of 2 in two bytes, low
    // first, then its characters with no terminator.
    EXPECT_EQ(Bytes(b), (std::vector<std::uint8_t>{0x44, 0x33, 0x22, 0x11, 0x02, 0x00, 'a', 'b'}));
}

TEST(Buffer, EmptyBufferReadsZeros)
{
    Buffer b;
    EXPECT_EQ(b.GetByte(), 0);
    EXPECT_EQ(b.GetInt32(), 0);
    EXPECT_EQ(b.GetString(), "");
    EXPECT_FALSE(b.GetBool());
    EXPECT_EQ(b.GetBits(5, true), 0u);
    // None of the reads above moved the position, since nothing is stored.
    EXPECT_EQ(b.ReadPos(), 0);
}

TEST(Buffer, EmptyStringIsTwoZeroBytes)
{
    Buffer b;
    b.PutString("");
    EXPECT_EQ(Bytes(b), (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(b.GetString(), "");
    // The length field alone takes 16 bits.
    EXPECT_EQ(b.ReadPos(), 16);
}

TEST(Buffer, LongestStringRoundTrips)
{
    const std::string text(Buffer::MaxStringLength, 'k');
    Buffer b;
    b.PutString(text);
    // A string of exactly MaxStringLength characters is stored whole.
    EXPECT_EQ(b.GetString(), text);
}

TEST(Buffer, OverlongStringIsCutAndLeavesLaterRecordsIntact)
{
    std::string text(40000, 'a');
    // The 'z' marks the last character kept, so the checks show that the cut falls right after it.
    text[Buffer::MaxStringLength - 1] = 'z';
    Buffer b;
    b.PutString(text);
    b.PutInt32(4242);
    b.PutString("after");

    const std::string back = b.GetString();
    EXPECT_EQ(back.size(), static_cast<std::size_t>(Buffer::MaxStringLength));
    EXPECT_EQ(back, text.substr(0, Buffer::MaxStringLength));
    // The dropped characters are never written, so the next int and string still read back
    // correctly.
    EXPECT_EQ(b.GetInt32(), 4242);
    EXPECT_EQ(b.GetString(), "after");
}

TEST(Buffer, NegativeStoredLengthReadsEmpty)
{
    // A length field of 0x9C40 (high bit set) is consumed and gives the empty text.
    const std::uint8_t raw[] = {0x40, 0x9C, 'x', 'y'};
    Buffer b;
    b.SetBytes(raw, 4);
    EXPECT_EQ(b.GetString(), "");
    EXPECT_EQ(b.ReadPos(), 16);
    // Only the length field is consumed, so the bytes after it are still read in order.
    EXPECT_EQ(b.GetByte(), 'x');
}

TEST(Buffer, TruncatedStringGivesZerosNotACrash)
{
    const std::uint8_t raw[] = {0x05, 0x00, 'a', 'b'};
    Buffer b;
    b.SetBytes(raw, 4);
    const std::string s = b.GetString();
    // Only two of the five announced bytes exist. The missing three read as zeros, and the read
    // stops at the end of the data.
    EXPECT_EQ(s, std::string("ab\0\0\0", 5));
    EXPECT_TRUE(b.IsReadDone());
}

TEST(Buffer, SetBytesKeepsPositions)
{
    Buffer b;
    b.PutInt32(1);
    b.GetBits(16, false);
    EXPECT_EQ(b.ReadPos(), 16);
    const std::uint8_t raw[] = {9, 8, 7};
    // SetBytes replaces the content but keeps both positions, so the write position of 32 now lies
    // past the 24 stored bits.
    b.SetBytes(raw, 3);
    EXPECT_EQ(b.ReadPos(), 16);
    EXPECT_EQ(b.WritePos(), 32);
    EXPECT_EQ(b.DataBits(), 24);
    EXPECT_EQ(b.ByteLength(), 3);
    // Read position 16 points at the third new byte, 7.
    EXPECT_EQ(b.GetByte(), 7);
    b.RewindRead();
    EXPECT_EQ(b.GetByte(), 9);
}

TEST(Buffer, SetBytesRefusesCountsItCannotHold)
{
    const std::uint8_t raw[] = {1, 2};
    Buffer b;
    b.SetBytes(raw, 2);
    // A negative count empties the buffer instead of keeping the two earlier bytes. A count above
    // MaxBytes does the same, and a null source leaves the buffer empty.
    b.SetBytes(raw, -1);
    EXPECT_EQ(b.ByteLength(), 0);
    EXPECT_EQ(b.BytePointer(), nullptr);
    b.SetBytes(raw, 2);
    b.SetBytes(raw, Buffer::MaxBytes + 1);
    EXPECT_EQ(b.ByteLength(), 0);
    b.SetBytes(nullptr, 5);
    EXPECT_EQ(b.ByteLength(), 0);
}

TEST(Buffer, ByteReadsAtEveryBitOffset)
{
    // Offset 0 is included; PutBits with a count of 0 writes nothing, as WideBitCounts shows.
    for (int offset = 0; offset < 8; ++offset) {
        Buffer b;
        b.PutBits(0, offset);
        for (int v = 0; v < 256; ++v)
            b.PutByte(static_cast<std::uint8_t>(v));
        EXPECT_EQ(b.DataBits(), offset + 256 * 8);
        b.GetBits(offset, false);
        for (int v = 0; v < 256; ++v)
            ASSERT_EQ(b.GetByte(), v) << "offset " << offset;
        EXPECT_TRUE(b.IsReadDone());
        // Past the end the unaligned reader stops without moving.
        const auto pos = b.ReadPos();
        EXPECT_EQ(b.GetByte(), 0);
        EXPECT_EQ(b.ReadPos(), pos);
    }
}

TEST(Buffer, WideBitCounts)
{
    Buffer b;
    b.PutBits(-1, 40); // bits above 31 of the value are 0
    EXPECT_EQ(b.DataBits(), 40);
    // Forty bits are the 32 bits of -1 followed by eight zero bits, so the fifth byte is 0.
    EXPECT_EQ(Bytes(b), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
    // Counts of zero and below write nothing and leave DataBits at 40.
    b.PutBits(7, 0);
    b.PutBits(7, -3);
    EXPECT_EQ(b.DataBits(), 40);
    EXPECT_EQ(b.GetBits(0, true), 0u);
    // A 40-bit read returns the low 32 bits but moves the position by all 40.
    EXPECT_EQ(b.GetBits(40, false), 0xFFFFFFFFu);
    EXPECT_EQ(b.ReadPos(), 40);
}

TEST(Buffer, CopiesAreIndependent)
{
    Buffer a;
    a.PutString("one");
    // Writing to the copy leaves a at 5 bytes (a 2-byte length plus 3 characters) while b grows to
    // 10. b then reads both strings from the start.
    Buffer b = a;
    b.PutString("two");
    EXPECT_EQ(a.ByteLength(), 5);
    EXPECT_EQ(b.ByteLength(), 10);
    EXPECT_EQ(b.GetString(), "one");
    EXPECT_EQ(b.GetString(), "two");
}
