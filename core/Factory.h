#pragma once
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <type_traits>

#include "core/StreamObject.h"

namespace quarn {

// A factory makes empty objects of one class so that an object stream can rebuild the
// objects it reads by their stored class name. Concrete factories register themselves
// in one process-wide table; a newer registration under a name shadows the older one
// until it is destroyed.
class AbstractFactory {
public:
    AbstractFactory() = default;
    AbstractFactory(const AbstractFactory&) = delete;
    AbstractFactory& operator=(const AbstractFactory&) = delete;
    virtual ~AbstractFactory();

    // Raw storage for one object of the factory's class.
    virtual void* allocate() = 0;
    // Destroys an object this factory made; null is ignored.
    virtual void destroy(void* object) = 0;
    // A new default-constructed object.
    virtual void* create_obj() = 0;
    // Copy-constructs into destination; the default refuses.
    virtual void uninitialized_copy(void* destination, const void* source);
    // A new default-constructed object seen through its stream base; null for factories
    // whose class is not an io::Object (such as the reference-block factories).
    virtual io::Object* create_object() { return nullptr; }
    // The same, owned by a shared pointer from the start (null when create_object gives
    // none). A factory that knows its class makes object and counts in one allocation.
    virtual std::shared_ptr<io::Object> create_shared_object()
    {
        io::Object* object = create_object();
        return object ? std::shared_ptr<io::Object>(object) : nullptr;
    }

    const std::string& name() const { return name_; }
    AbstractFactory* shadowed() const { return next_; }
    // Bytes of storage that create_obj provides; a blob read into that storage is never
    // allowed to be larger.
    std::size_t storage_size() const { return storage_size_; }

    static AbstractFactory* find(const std::string& name);
    static AbstractFactory* find(const char* name);
    // The registered stream name of a class by its C++ type, for writers; null when the
    // class has no factory.
    static const std::string* stream_name_of(const std::type_info& type);

protected:
    void register_name(const char* name);
    // Binds the factory to the C++ type as well, so that writers find the stream name
    // of an object from its dynamic type.
    void register_type(const std::type_info& type);
    void set_storage_size(std::size_t size) { storage_size_ = size; }

private:
    std::string name_;
    AbstractFactory* next_ = nullptr;
    const std::type_info* type_ = nullptr;
    AbstractFactory* type_next_ = nullptr;
    std::size_t storage_size_ = 0;
};

// One factory per serialisable class. The stream name is given literally (for example
// "class quarn::lexorb::SimpleGame"): saved files hold these texts, so they must never
// come from the compiler's type names. Declare it with QUARN_STREAM_FACTORY.
template <class T, int Version = 3>
class Factory : public AbstractFactory {
public:
    explicit Factory(const char* stream_name)
    {
        set_storage_size(sizeof(T));
        register_name(stream_name);
        register_type(typeid(T));
    }

    void* allocate() override { return ::operator new(sizeof(T)); }
    void destroy(void* object) override { delete static_cast<T*>(object); }
    void* create_obj() override { return new T(); }
    io::Object* create_object() override
    {
        if constexpr (std::is_base_of_v<io::Object, T>)
            return new T();
        else
            return nullptr;
    }
    std::shared_ptr<io::Object> create_shared_object() override
    {
        if constexpr (std::is_base_of_v<io::Object, T>)
            return std::make_shared<T>();
        else
            return nullptr;
    }
    void uninitialized_copy(void* destination, const void* source) override
    {
        ::new (destination) T(*static_cast<const T*>(source));
    }
};

// Rewrites long namespace names in a stored class name to their short forms; true when
// anything was replaced.
bool normalize_namespaces(std::string& name);
// Replaces every occurrence of what by by, left to right; true when one was replaced.
bool replace_all(std::string& text, const std::string& what, const std::string& by);

} // namespace quarn

#define QUARN_FACTORY_CAT2(a, b) a##b
#define QUARN_FACTORY_CAT(a, b) QUARN_FACTORY_CAT2(a, b)

// Declares, at namespace scope in one source file, the factory of a class together with
// its fixed stream name:
//   QUARN_STREAM_FACTORY(quarn::lexorb::SimpleGame, "class quarn::lexorb::SimpleGame")
#define QUARN_STREAM_FACTORY(Type, StreamName)                                          \
    static ::quarn::Factory<Type> QUARN_FACTORY_CAT(quarn_stream_factory_, __COUNTER__){StreamName}
