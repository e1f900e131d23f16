/*
 * Fades a whole drawing by scaling each part's starting alpha, so 0.4 under a group alpha of 0.5
 * becomes 0.2.
 */
#include "app/art/TintGroup.hpp"

#include "engine/Object.hpp"

namespace art {

void TintGroup::gather() {
    gathered_ = true;
    std::vector<engine::Tintable*> all;
    object().collectInChildren<engine::Tintable>(all);
    // Including the group itself would make setAlpha call itself without end.
    for (engine::Tintable* t : all)
        if (t != this) members_.push_back({t, t->alpha()});
}

void TintGroup::setAlpha(float a) {
    if (!gathered_) gather();
    alpha_ = a;
    for (const Member& m : members_) m.tint->setAlpha(m.baseAlpha * a);
}

} // namespace art
