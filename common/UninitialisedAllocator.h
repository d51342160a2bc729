#pragma once
// An allocator for vectors that are sized first and then written whole.
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// Leaves new elements of a vector uninitialised: a feature matrix is sized and then written whole, and
// zeroing hundreds of megabytes first would cost one more pass over them, on one thread.
template <typename T> class CUninitialisedAllocator : public std::allocator<T> {
public:
    template <typename U> struct rebind {
        using other = CUninitialisedAllocator<U>;
    };
    CUninitialisedAllocator() noexcept = default;
    template <typename U> CUninitialisedAllocator(const CUninitialisedAllocator<U>&) noexcept {}
    template <typename U> void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
