#pragma once

#include <cstddef>
#include <memory>

// An array that grows a page at a time and never moves what it holds: it is
// read by other threads while it grows (each reading only what it was told
// is there), and it never needs twice its size to grow, as a vector does.
template <class T>
struct Pages {
    static constexpr std::size_t page_bits = 16;
    static constexpr std::size_t page_size = std::size_t(1) << page_bits;
    static constexpr std::size_t most_pages = std::size_t(1) << 16;  // 2^32 elements in all

    std::unique_ptr<std::unique_ptr<T[]>[]> pages;
    std::size_t size = 0;
};

// False when full; a failed allocation throws std::bad_alloc.
template <class T>
bool push_back(Pages<T>& array, const T& value)
{
    if (!array.pages)
        array.pages.reset(new std::unique_ptr<T[]>[Pages<T>::most_pages]);
    const std::size_t page = array.size >> Pages<T>::page_bits;
    if (page >= Pages<T>::most_pages)
        return false;
    if (!array.pages[page])
        array.pages[page].reset(new T[Pages<T>::page_size]);
    array.pages[page][array.size & (Pages<T>::page_size - 1)] = value;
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
