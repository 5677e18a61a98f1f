#pragma once
// An image: shows a UI texture (usually a picture of a package) tinted by a colour. The image holds one
// reference on the texture it shows and releases it when the texture changes or the image is disposed.
#include <memory>
#include <string>

#include "engine/math.h"
#include "ui/ui_object.h"
#include "ui/ui_texture.h"

namespace ui {

class Image : public UIObject {
  public:
    // How much of the picture shows: all of it, or the share `fillAmount` (0..1) from the left or the top.
    enum class FillMethod { None, Horizontal, Vertical };

    ~Image() override;
    const char* typeName() const override { return "Image"; }
    std::string Describe() const override;

    const std::shared_ptr<UITexture>& texture() const { return m_texture; }
    void SetTexture(std::shared_ptr<UITexture> texture);
    // The address the picture came from ("ui://package/item"), for display.
    const std::string& source() const { return m_source; }
    void SetSource(std::string source) { m_source = std::move(source); }
    const engine::Color& color() const { return m_color; }
    void SetColor(engine::Color color) { m_color = color; }
    FillMethod fillMethod() const { return m_fillMethod; }
    void SetFillMethod(FillMethod method) { m_fillMethod = method; }
    float fillAmount() const { return m_fillAmount; }
    void SetFillAmount(float amount);

  protected:
    void OnDispose() override { SetTexture(nullptr); }

  private:
    std::shared_ptr<UITexture> m_texture;
    std::string m_source;
    engine::Color m_color{1, 1, 1, 1};
    FillMethod m_fillMethod = FillMethod::None;
    float m_fillAmount = 1;
};

}  // namespace ui
