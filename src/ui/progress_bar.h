#pragma once
// A progress bar: a component with a minimum, a maximum and a value. Its "bar" child, when it has one,
// shows the filled part: an image with a fill method gets the share as its fill amount, any other child
// is stretched to the filled part of its design width.
#include <string>

#include "ui/ui_component.h"

namespace ui {

class ProgressBar : public UIComponent {
  public:
    const char* typeName() const override { return "ProgressBar"; }
    std::string Describe() const override;

    double min() const { return m_min; }
    double max() const { return m_max; }
    double value() const { return m_value; }
    void SetMin(double min);
    void SetMax(double max);
    void SetValue(double value);
    // The filled part, 0..1 (0 when the range is empty).
    double percent() const;

  private:
    void UpdateBar();

    double m_min = 0;
    double m_max = 100;
    double m_value = 0;
    float m_barWidth = -1;  // design width of the "bar" child, taken at the first update
};

}  // namespace ui
