#pragma once
// Player files written out byte by byte for the profile tests, and the small games a
// profile's saved game can be.
#include "core/Exception.h"
#include "core/Factory.h"
#include "support/GameDoubles.h"
#include "support/TestSupport.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <typeinfo>

namespace profilestest {

// Bytes as the object streams lay them out: little-endian numbers, strings as a u32
// length and their bytes.
struct Bytes {
    std::string text;

    Bytes& i32(std::int32_t value)
    {
        text.append(reinterpret_cast<const char*>(&value), 4);
        return *this;
    }
    Bytes& u32(std::uint32_t value)
    {
        text.append(reinterpret_cast<const char*>(&value), 4);
        return *this;
    }
    Bytes& f32(float value)
    {
        text.append(reinterpret_cast<const char*>(&value), 4);
        return *this;
    }
    Bytes& flag(bool value)
    {
        text.push_back(value ? '\1' : '\0');
        return *this;
    }
    Bytes& str(const std::string& value)
    {
        u32(static_cast<std::uint32_t>(value.size()));
        text += value;
        return *this;
    }
    Bytes& raw(const std::string& bytes)
    {
        text += bytes;
        return *this;
    }
    // The file header: the stream's signature and its mode word (bodies carry lengths).
    Bytes& header()
    {
        text += "quarn::io::Stream";
        return u32(2);
    }
    // A null shared reference: the null object handle and the null block handle.
    Bytes& null_reference() { return u32(0).u32(0); }
};

// The factory of a test's game class; games are not copied, so the core's template
// does not fit them.
template <class T>
class GameFactory : public quarn::AbstractFactory {
public:
    explicit GameFactory(const char* stream_name)
    {
        set_storage_size(sizeof(T));
        register_name(stream_name);
        register_type(typeid(T));
    }
    void* allocate() override { return ::operator new(sizeof(T)); }
    void destroy(void* object) override { delete static_cast<T*>(object); }
    void* create_obj() override { return new T(); }
    quarn::io::Object* create_object() override { return new T(); }
};

// A saved game without parts. While `refuse_level` is set, making one throws what the
// game throws when its data lacks the level.
class SavedGame : public gametest::StubGame {
public:
    SavedGame()
    {
        if (refuse_level)
            throw quarn::Exception("Can't load level");
    }
    static inline bool refuse_level = false;
};

// Sets SavedGame::refuse_level while it lives.
struct LevelMissing {
    LevelMissing() { SavedGame::refuse_level = true; }
    ~LevelMissing() { SavedGame::refuse_level = false; }
    LevelMissing(const LevelMissing&) = delete;
    LevelMissing& operator=(const LevelMissing&) = delete;
};

// A game whose class the test registers only for a while, like a file from another
// version of the game.
class UnlistedGame : public gametest::StubGame {};

inline bool exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

} // namespace profilestest
