#pragma once
// Renderables whose colour alpha and fill amount tweens can drive, without the tween code
// knowing each renderable type.
namespace engine {

class Tintable {
public:
    virtual ~Tintable() = default;
    virtual float alpha() const = 0;
    virtual void setAlpha(float a) = 0;
};

class Fillable {
public:
    virtual ~Fillable() = default;
    virtual float fillAmount() const = 0;
    virtual void setFillAmount(float f) = 0; // 0..1
};

} // namespace engine
