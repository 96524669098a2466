#pragma once
// Owns what xcb hands over: a reply (or an event) allocated with malloc and
// freed once with free, whatever path leaves the scope.
#include <cstdlib>
#include <memory>

namespace lockengine::x11 {

struct FreeXcb {
    void operator()(void* p) const { std::free(p); }
};

template <typename T>
using XcbReply = std::unique_ptr<T, FreeXcb>;

}  // namespace lockengine::x11
