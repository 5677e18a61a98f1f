/*
 * Stores the hosted wrapper as the graph's first child, not in a field of its own.
 */
#include "ui/graph.h"

#include <cstdio>

#include "ui/node_wrapper.h"

namespace ui {

void Graph::SetWrapper(std::shared_ptr<NodeWrapper> wrapper) {
    // Setting the current wrapper again must not take it out of the tree.
    if (wrapper && wrapper.get() == this->wrapper()) return;
    RemoveChildren();
    if (wrapper) AddChild(std::move(wrapper));
}

NodeWrapper* Graph::wrapper() const {
    return children().empty() ? nullptr : dynamic_cast<NodeWrapper*>(children().front().get());
}

std::string Graph::Describe() const {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "color=(%g,%g,%g,%g)", m_color.r, m_color.g, m_color.b, m_color.a);
    return buffer;
}

}  // namespace ui
