#pragma once
// Easing curves of the tween engine: map the normalised time 0..1 to the normalised value 0..1.
namespace ui {

enum class Ease {
    Linear,
    QuadIn,
    QuadOut,
    QuadInOut,
    SineIn,
    SineOut,
    SineInOut,
    CubicIn,
    CubicOut,
    CubicInOut
};

// Tweens that name no ease use this one.
inline constexpr Ease kDefaultEase = Ease::QuadOut;

// `t` is clamped to 0..1.
float EaseValue(Ease ease, float t);

}  // namespace ui
