#pragma once
// What the engine's templates ask of their type arguments, as concepts: a wrong type then fails
// at the call with the concept's name, not deep inside the template.
#include <concepts>
#include <type_traits>

namespace engine {

class Component;
class Scene;
class SceneService;
enum class FramePhase;

// What Object::add creates.
template <class T>
concept ComponentClass = std::derived_from<T, Component>;

// What Object::get and the component searches look for: a component class, or an interface that
// components implement (Tintable), found by dynamic_cast. Anything else, Transform for one, is
// never a component and would only ever give nullptr.
template <class T>
concept ComponentLookup = ComponentClass<T> || std::is_polymorphic_v<T>;

// Names the frame phase it steps at as a compile-time constant T::PHASE.
template <class T>
concept PhasedService = requires {
    typename std::integral_constant<FramePhase, T::PHASE>;
};

// What Scene::service creates on first use, from the scene.
template <class T>
concept SceneServiceClass =
    std::derived_from<T, SceneService> && std::constructible_from<T, Scene&> && PhasedService<T>;

template <class Op>
struct MemberOwner {};
template <class R, class C>
struct MemberOwner<R C::*> {
    using type = C;
};
// The class a member pointer belongs to.
template <class Op>
using OwnerOf = typename MemberOwner<Op>::type;

// Callable on an `Owner` with no argument, giving nothing back (a delayed call has no one to hand
// a result to).
template <class Op, class Owner>
concept NoArgumentOperation = std::invocable<Op, Owner&> && std::is_void_v<std::invoke_result_t<Op, Owner&>>;

// What Component::invoke calls later: an operation of a component class.
template <class Op>
concept ComponentOperation =
    std::is_member_function_pointer_v<Op> && ComponentClass<OwnerOf<Op>> && NoArgumentOperation<Op, OwnerOf<Op>>;

} // namespace engine
