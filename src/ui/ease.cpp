/*
 * Evaluates each curve in closed form from one clamped time, so it starts at 0 and ends at 1 to
 * within float rounding.
 */
#include "ui/ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

float EaseValue(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float kPi = std::numbers::pi_v<float>;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::QuadIn:
            return t * t;
        case Ease::QuadOut:
            return t * (2 - t);
        case Ease::QuadInOut:
            // The two halves meet at 0.5: t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Ease::SineIn:
            return 1 - std::cos(t * kPi / 2);
        case Ease::SineOut:
            return std::sin(t * kPi / 2);
        case Ease::SineInOut:
            return (1 - std::cos(t * kPi)) / 2;
        case Ease::CubicIn:
            return t * t * t;
        case Ease::CubicOut:
            return 1 - (1 - t) * (1 - t) * (1 - t);
        case Ease::CubicInOut:
            return t < 0.5f ? 4 * t * t * t : 1 - 4 * (1 - t) * (1 - t) * (1 - t);
    }
    // Only a value that is no enumerator gets here, and it runs linear.
    return t;
}

}  // namespace ui
