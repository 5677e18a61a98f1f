#pragma once
// A graph: a plain filled shape, also the placeholder that hosts a 3D-object wrapper.
#include <memory>
#include <string>

#include "engine/math.h"
#include "ui/ui_component.h"

namespace ui {

class NodeWrapper;

class Graph : public UIComponent {
  public:
    const char* typeName() const override { return "Graph"; }
    std::string Describe() const override;

    const engine::Color& color() const { return m_color; }
    void SetColor(engine::Color color) { m_color = color; }

    // Hosts `wrapper` as this graph's content (replacing any earlier one); null removes it.
    void SetWrapper(std::shared_ptr<NodeWrapper> wrapper);
    NodeWrapper* wrapper() const;

  private:
    engine::Color m_color{1, 1, 1, 1};
};

}  // namespace ui
