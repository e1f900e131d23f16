#pragma once
// Invokers for the game's optional callbacks: an unset callback (empty std::function, null
// function pointer) is skipped, so callers never test for it themselves.
#include <functional>
#include <type_traits>
#include <utility>

class Helpers {
public:
    template <class Action>
    static void Callback(const Action& action) {
        if (isSet(action)) std::invoke(action);
    }

    // One to four values, passed to `action` in order.
    template <class Action, class... Values>
    requires(sizeof...(Values) >= 1 && sizeof...(Values) <= 4) static void CallbackWithValue(const Action& action,
                                                                                             Values&&... values) {
        if (isSet(action)) std::invoke(action, std::forward<Values>(values)...);
    }

private:
    template <class Action>
    static bool isSet(const Action& action) {
        // Lambdas and other function objects are always set; std::function and function
        // pointers say whether they hold a target.
        if constexpr (std::is_pointer_v<Action> || std::is_member_pointer_v<Action> ||
                      std::is_constructible_v<bool, const Action&>)
            return static_cast<bool>(action);
        else
            return true;
    }
};
