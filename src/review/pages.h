#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

// An array that grows a page at a time and never moves what it holds: it is
// read by other threads while it grows (each reading only what it was told
// is there), and it never needs twice its size to grow, as a vector does.
// A page is storage, not values: only what is pushed is written, so a page
// costs memory as it fills, and a small run takes little.
template <class T>
struct Pages {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    static constexpr std::size_t page_bits = 16;
    static constexpr std::size_t page_size = std::size_t(1) << page_bits;
    static constexpr std::size_t most_pages = std::size_t(1) << 16;  // 2^32 elements in all

    // Pages are taken in order: the first empty place ends them.
    struct Free {
        void operator()(T** table) const
        {
            for (std::size_t i = 0; i < most_pages && table[i]; ++i)
                ::operator delete(table[i]);
            ::operator delete(table);
        }
    };
    std::unique_ptr<T*[], Free> pages;
    std::size_t size = 0;
};

// False when full; a failed allocation throws std::bad_alloc.
template <class T>
bool push_back(Pages<T>& array, const T& value)
{
    if (!array.pages) {
        auto** table = static_cast<T**>(::operator new(sizeof(T*) * Pages<T>::most_pages));
        std::memset(table, 0, sizeof(T*) * Pages<T>::most_pages);
        array.pages.reset(table);
    }
    const std::size_t page = array.size >> Pages<T>::page_bits;
    if (page >= Pages<T>::most_pages)
        return false;
    if (!array.pages[page])
        array.pages[page] = static_cast<T*>(::operator new(sizeof(T) * Pages<T>::page_size));
    std::memcpy(static_cast<void*>(&array.pages[page][array.size & (Pages<T>::page_size - 1)]), &value, sizeof value);
    ++array.size;
    return true;
}

template <class T>
T& at(const Pages<T>& array, std::size_t i)
{
    return array.pages[i >> Pages<T>::page_bits][i & (Pages<T>::page_size - 1)];
}

template <class T>
T& back(const Pages<T>& array)
{
    return at(array, array.size - 1);
}
