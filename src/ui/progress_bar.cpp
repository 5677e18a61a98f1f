/*
 * Stores the range and value as given and redraws the "bar" child after each setter, from the
 * clamped share that percent() computes.
 */
#include "ui/progress_bar.h"

#include <algorithm>
#include <cstdio>

#include "ui/image.h"

namespace ui {

void ProgressBar::SetMin(double min) {
    m_min = min;
    UpdateBar();
}
void ProgressBar::SetMax(double max) {
    m_max = max;
    UpdateBar();
}
void ProgressBar::SetValue(double value) {
    m_value = value;
    UpdateBar();
}

double ProgressBar::percent() const {
    // Also keeps the division below from a zero range.
    if (m_max <= m_min) return 0;
    return std::clamp((m_value - m_min) / (m_max - m_min), 0.0, 1.0);
}

void ProgressBar::UpdateBar() {
    UIObject* bar = GetChild("bar");
    if (!bar) return;
    if (auto* image = dynamic_cast<Image*>(bar); image && image->fillMethod() != Image::FillMethod::None) {
        image->SetFillAmount(static_cast<float>(percent()));
        return;
    }
    // Later updates scale this first width, so shrinking does not compound: 200 wide at 40% gives
    // 80, then at 50% gives 100.
    if (m_barWidth < 0) m_barWidth = bar->width();
    bar->SetSize(static_cast<float>(m_barWidth * percent()), bar->height());
}

std::string ProgressBar::Describe() const {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "value=%g min=%g max=%g", m_value, m_min, m_max);
    return buffer;
}

}  // namespace ui
