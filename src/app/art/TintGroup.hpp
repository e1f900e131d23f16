#pragma once
// Lets one alpha drive a whole drawing made of several shapes: a judgement image is a text with
// a glow and stars, but the gameplay fades it through the first tintable it finds on the object.
#include <vector>

#include "engine/Component.hpp"
#include "engine/render/Tintable.hpp"

namespace art {

class TintGroup : public engine::Component, public engine::Tintable {
public:
    // Every other tintable on this object and below it, gathered on first use with its own alpha
    // kept as the alpha it has when the group's alpha is 1.
    float alpha() const override { return alpha_; }
    void setAlpha(float a) override;

private:
    struct Member {
        engine::Tintable* tint;
        float baseAlpha;
    };
    void gather();

    std::vector<Member> members_;
    bool gathered_ = false;
    float alpha_ = 1.0f;
};

} // namespace art
