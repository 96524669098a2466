#pragma once
// A reference to something callable, for a parameter that is called before
// the function returns and never kept: unlike std::function it neither copies
// the callable nor allocates, whatever the callable captures. Valid only as
// long as the callable it was made from.
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace core {

template <class Signature>
class FunctionRef;

template <class R, class... Args>
class FunctionRef<R(Args...)> {
public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> &&
                                                std::is_invocable_r_v<R, F&, Args...>>>
    FunctionRef(F&& callable) noexcept  // NOLINT: converts like std::function does
        : call_(&invoke<std::remove_reference_t<F>>) {
        if constexpr (std::is_function_v<std::remove_reference_t<F>>) object_ = reinterpret_cast<void*>(&callable);
        else object_ = const_cast<void*>(static_cast<const void*>(std::addressof(callable)));
    }

    R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

private:
    template <class F>
    static R invoke(void* object, Args... args) {
        if constexpr (std::is_function_v<F>)
            return std::invoke(reinterpret_cast<F*>(object), std::forward<Args>(args)...);
        else return std::invoke(*static_cast<F*>(object), std::forward<Args>(args)...);
    }

    void* object_;
    R (*call_)(void*, Args...);
};

}  // namespace core
