#pragma once
// Tweakable constants: a literal written M(value) (or M1(value) to M9(value)) leaves a
// marked block in the program's writable data; a reparse re-reads the source files in
// use and stores the literals' current values where the use sites read them. Debug
// builds only: elsewhere M(value) is the plain value. The short names are in
// "engine/TweakMacros.h".
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>

namespace Zesty {

inline constexpr char kTweakMarker[] = "ZESTYZURAVA";
inline constexpr std::size_t kTweakMarkerLength = sizeof(kTweakMarker) - 1;

struct TweakValue {
    bool mModified = false;
    std::int32_t mIntValue = 0;
    double mDoubleValue = 0.0;
    std::string mTextValue;
};

// The head of a marked block: the unhooked flag, the pointer to the value and the
// marker, packed; the text "path,line,counter" and its zero byte follow the marker.
struct [[gnu::packed]] TweakBlock {
    std::uint8_t mUnhooked;
    TweakValue* mValue;
    char mMarker[kTweakMarkerLength];

    const char* Text() const { return reinterpret_cast<const char*>(this) + sizeof(TweakBlock); }
};
inline constexpr std::size_t kTweakMarkerOffset = sizeof(TweakBlock) - kTweakMarkerLength;

// A whole block as a use site lays it out: the marker and text as one array.
template <std::size_t N>
struct [[gnu::packed]] TweakBlockData {
    std::uint8_t mUnhooked;
    TweakValue* mValue;
    char mBody[N];
};

template <std::size_t N>
constexpr TweakBlockData<N> MakeTweakBlock(const char (&body)[N])
{
    TweakBlockData<N> data{1, nullptr, {}};
    for (std::size_t i = 0; i < N; ++i)
        data.mBody[i] = body[i];
    return data;
}

struct TweakLine {
    TweakBlock* mBlock = nullptr;
    std::int32_t mCounter = 0;
};
struct TweakFile {
    bool mUsed = false;
    std::map<std::int32_t, TweakLine> mLines;
};
using TweakTable = std::map<std::string, TweakFile>;

TweakTable& GetTweakTable();
std::map<std::string, std::int32_t>& TweakConstantNames();

TweakValue* HookTweakBlock(TweakBlock* block);
bool ReparseTweakables();
void ScanImageForTweaks();
bool ScanTweakRange(const void* start, std::size_t size);
const char* FindTweakMarker(const void* start, std::size_t size, const void* from);
bool SplitTweakSuffix(std::string& text, std::int32_t& line, std::int32_t& counter);
bool ParseTweakText(std::string& out, const char* source);
bool ParseTweakInt(std::int32_t& out, const char* source);
bool ParseTweakDouble(double& out, const char* source);

// The use site's read: the literal until a reparse has stored a value.
template <std::size_t N, class T>
auto ReadTweak(TweakBlockData<N>& data, T literal)
{
    auto* block = reinterpret_cast<TweakBlock*>(&data);
    TweakValue* value = block->mValue;
    if (block->mUnhooked)
        value = HookTweakBlock(block);
    if constexpr (std::is_convertible_v<T, const char*>) {
        const char* result = literal;
        if (value && value->mModified)
            result = value->mTextValue.c_str();
        return result;
    } else {
        if (value && value->mModified) {
            if constexpr (std::is_floating_point_v<T>)
                return static_cast<T>(value->mDoubleValue != 0.0 ? value->mDoubleValue : value->mIntValue);
            else
                return static_cast<T>(value->mIntValue);
        }
        return literal;
    }
}

} // namespace Zesty

#define ZESTY_TWEAK_STR2(x) #x
#define ZESTY_TWEAK_STR(x) ZESTY_TWEAK_STR2(x)

#ifndef NDEBUG
#define ZESTY_TWEAK_BODY "ZESTYZURAVA" __FILE__ "," ZESTY_TWEAK_STR(__LINE__) "," ZESTY_TWEAK_STR(__COUNTER__)
#define ZESTY_TWEAK(v)                                                                                      \
    (::Zesty::ReadTweak(                                                                                    \
        []() -> auto& {                                                                                     \
            [[gnu::used]] constinit static auto tweakBlock = ::Zesty::MakeTweakBlock(ZESTY_TWEAK_BODY);     \
            return tweakBlock;                                                                              \
        }(),                                                                                                \
        v))
#else
#define ZESTY_TWEAK(v) (v)
#endif
