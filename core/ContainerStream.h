#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/ObjectStream.h"
#include "core/SharedStream.h"

// Vectors, lists, sets and maps in object streams: a u32 count, then the elements.

namespace quarn::io {

namespace detail {

constexpr std::uint32_t count_marker = 0xFFFFFFFEu;

template <class E>
struct is_shared_ptr : std::false_type {};
template <class T>
struct is_shared_ptr<std::shared_ptr<T>> : std::true_type {};

// Plain values are their bytes; a char and float pair, like a map entry from char to
// float, is opened by a u32 0.
template <class K, class V>
constexpr bool entry_has_prefix = std::is_same_v<K, char> && std::is_same_v<V, float>;

template <class E>
void write_element(OStream& out, const E& element)
{
    if constexpr (is_shared_ptr<E>::value)
        write_shared(out, element);
    else if constexpr (std::is_same_v<E, std::string>)
        out.write_string(element);
    else
        out.write(element);
}

template <class A, class B>
void write_element(OStream& out, const std::pair<A, B>& element)
{
    out.write_u32(0);
    if (out.failed())
        return;
    write_element(out, element.first);
    if (out.failed())
        return;
    write_element(out, element.second);
}

template <class E>
void read_element(IStream& in, E& element)
{
    if constexpr (is_shared_ptr<E>::value)
        read_shared(in, element);
    else if constexpr (std::is_same_v<E, std::string>)
        in.read_string(element);
    else
        in.read(element);
}

template <class A, class B>
void read_element(IStream& in, std::pair<A, B>& element)
{
    std::uint32_t unused = 0;
    in.read_u32(unused);
    if (in.failed())
        return;
    read_element(in, element.first);
    if (in.failed())
        return;
    read_element(in, element.second);
}

// The fewest bytes one element takes in a stream, for checking a stored count.
template <class E>
constexpr std::size_t min_bytes()
{
    if constexpr (is_shared_ptr<E>::value)
        return 8; // two null handles
    else if constexpr (std::is_same_v<E, std::string>)
        return 4;
    else
        return sizeof(E);
}

template <class A, class B>
constexpr std::size_t min_pair_bytes()
{
    return 4 + min_bytes<A>() + min_bytes<B>();
}

template <class E>
struct element_size {
    static constexpr std::size_t value = min_bytes<E>();
};
template <class A, class B>
struct element_size<std::pair<A, B>> {
    static constexpr std::size_t value = min_pair_bytes<A, B>();
};

// Reads the count of a vector or a list, taking the marker form; false when it failed.
inline bool read_sequence_count(IStream& in, std::uint32_t& count)
{
    count = 0;
    in.read_u32(count);
    if (in.failed())
        return false;
    if (count == count_marker) {
        in.read_u32(count);
        if (in.failed())
            return false;
    }
    return true;
}

} // namespace detail

// The one writer shape: the count the caller gives, then the elements until the stream
// fails.
template <class It>
OStream& write_vector(OStream& out, It first, It last, std::size_t count)
{
    out.write_u32(static_cast<std::uint32_t>(count));
    for (; first != last && !out.failed(); ++first)
        detail::write_element(out, *first);
    return out;
}

template <class It>
OStream& write_list(OStream& out, It first, It last, std::size_t count)
{
    return write_vector(out, first, last, count);
}

template <class It>
OStream& write_set(OStream& out, It first, It last, std::size_t count)
{
    return write_vector(out, first, last, count);
}

template <class It>
OStream& write_map(OStream& out, It first, It last, std::size_t count)
{
    out.write_u32(static_cast<std::uint32_t>(count));
    for (; first != last && !out.failed(); ++first) {
        using K = std::remove_const_t<decltype(first->first)>;
        using V = std::remove_const_t<decltype(first->second)>;
        if constexpr (detail::entry_has_prefix<K, V>) {
            out.write_u32(0);
            if (out.failed())
                break;
        }
        detail::write_element(out, first->first);
        if (out.failed())
            break;
        detail::write_element(out, first->second);
    }
    return out;
}

// Convenience forms over a whole container.
template <class C>
OStream& write_vector(OStream& out, const C& c)
{
    return write_vector(out, c.begin(), c.end(), c.size());
}
template <class C>
OStream& write_list(OStream& out, const C& c)
{
    return write_list(out, c.begin(), c.end(), c.size());
}
template <class C>
OStream& write_set(OStream& out, const C& c)
{
    return write_set(out, c.begin(), c.end(), c.size());
}
template <class C>
OStream& write_map(OStream& out, const C& c)
{
    return write_map(out, c.begin(), c.end(), c.size());
}

template <class E, class A>
IStream& read_vector(IStream& in, std::vector<E, A>& v)
{
    v.clear();
    std::uint32_t count = 0;
    if (!detail::read_sequence_count(in, count) || count == 0)
        return in;
    // The count is outside input: it must fit the bytes left before room is reserved.
    if (!in.check_count(count, detail::element_size<E>::value))
        return in;
    v.reserve(count);
    E element{};
    for (std::uint32_t i = 0; i < count; ++i) {
        detail::read_element(in, element);
        if (in.failed())
            break;
        v.push_back(element);
    }
    return in;
}

template <class E, class A>
IStream& read_list(IStream& in, std::list<E, A>& l)
{
    l.clear();
    std::uint32_t count = 0;
    if (!detail::read_sequence_count(in, count) || count == 0)
        return in;
    E element{};
    for (std::uint32_t i = 0; i < count; ++i) {
        detail::read_element(in, element);
        if (in.failed())
            break;
        l.push_back(element);
    }
    return in;
}

// A repeated element is dropped.
template <class E, class C, class A>
IStream& read_set(IStream& in, std::set<E, C, A>& s)
{
    s.clear();
    std::uint32_t count = 0;
    in.read_u32(count);
    if (in.failed())
        return in;
    while (count--) {
        E element{};
        detail::read_element(in, element);
        if (in.failed())
            break;
        s.insert(element);
    }
    return in;
}

// A repeated key takes the last value, except in maps from char to float, which keep
// the first.
template <class K, class V, class C, class A>
IStream& read_map(IStream& in, std::map<K, V, C, A>& m)
{
    m.clear();
    std::uint32_t count = 0;
    in.read_u32(count);
    if (in.failed())
        return in;
    while (count--) {
        if constexpr (detail::entry_has_prefix<K, V>) {
            std::uint32_t unused = 0;
            in.read_u32(unused);
            if (in.failed())
                break;
        }
        K key{};
        detail::read_element(in, key);
        if (in.failed())
            break;
        V value{};
        detail::read_element(in, value);
        if (in.failed())
            break;
        if constexpr (detail::entry_has_prefix<K, V>)
            m.insert(std::make_pair(key, value));
        else
            m[key] = value;
    }
    return in;
}

// The set of hint entries: u32 0, the count, then each entry's cell as a shared
// reference; nothing else of an entry is stored.
template <class S>
OStream& write_hint_cells(OStream& out, const S& hints)
{
    out.write_u32(0);
    out.write_u32(static_cast<std::uint32_t>(hints.size()));
    for (const auto& hint : hints)
        write_shared(out, hint.cell);
    return out;
}

} // namespace quarn::io
