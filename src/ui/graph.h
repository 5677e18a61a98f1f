#pragma once
// A graph: a plain shape (a filled rectangle or ellipse with an optional outline, or a line from the
// top-left to the bottom-right corner of its rectangle), also the placeholder that hosts a 3D-object
// wrapper.
#include <memory>
#include <string>

#include "engine/math.h"
#include "ui/ui_component.h"

namespace ui {

class NodeWrapper;

class Graph : public UIComponent {
  public:
    enum class Shape { Rect, Ellipse, Line };

    const char* typeName() const override { return "Graph"; }
    std::string Describe() const override;

    const engine::Color& color() const { return m_color; }
    void SetColor(engine::Color color) { m_color = color; }
    Shape shape() const { return m_shape; }
    void SetShape(Shape shape) { m_shape = shape; }
    // Width of the outline (of the line, for Shape::Line); 0 draws none.
    float lineSize() const { return m_lineSize; }
    void SetLineSize(float size) { m_lineSize = size < 0 ? 0 : size; }
    const engine::Color& lineColor() const { return m_lineColor; }
    void SetLineColor(engine::Color color) { m_lineColor = color; }

    // Hosts `wrapper` as this graph's content (replacing any earlier one); null removes it.
    void SetWrapper(std::shared_ptr<NodeWrapper> wrapper);
    NodeWrapper* wrapper() const;

  private:
    engine::Color m_color{1, 1, 1, 1};
    Shape m_shape = Shape::Rect;
    float m_lineSize = 0;
    engine::Color m_lineColor{0, 0, 0, 1};
};

}  // namespace ui
