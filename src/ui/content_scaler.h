#pragma once
// The content scaler: maps the screen to UI units for a design resolution. The scale factor is the
// screen's size over the design size (the smaller ratio of the two when matching width or height), and
// the root's size is the screen's size divided by it: a 720 x 1280 screen with the design 1080 x 1920
// gives the factor 2/3 and a 1080 x 1920 root. Without a design resolution the factor is 1.
namespace ui {

class ContentScaler {
  public:
    enum class ScreenMatchMode { MatchWidthOrHeight, MatchWidth, MatchHeight };

    static void SetContentScaleFactor(int designWidth, int designHeight,
                                      ScreenMatchMode mode = ScreenMatchMode::MatchWidthOrHeight);
    static float scaleFactor();
    // The design resolution last set; 0 when none is.
    static int designResolutionX();
    static int designResolutionY();
    // Recomputes the factor from the screen's size and gives the root its size; UIStage calls it when
    // the screen's size changes.
    static void Apply();
    // Apply, when the screen's size differs from the last one applied.
    static void ApplyIfScreenChanged();
};

}  // namespace ui
