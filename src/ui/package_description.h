#pragma once
// What a package description asset says (docs/ui-package-format.md), as read by ReadPackageDescription.
#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"

namespace ui {

struct ControllerDescription {
    std::string name;
    std::vector<std::string> pages;
    int selected = 0;
};

struct TransitionDescription {
    std::string name;
    double duration = 0;
};

// A component of the package, or one child inside a component.
struct ObjectDescription {
    std::string type = "component";  // text, image, loader, graph, component, button, progressBar, loader3D
    std::string name;
    engine::Vector2 position;
    std::optional<engine::Vector2> size;
    engine::Vector2 pivot;
    engine::Vector2 scale{1, 1};
    float rotation = 0;
    float alpha = 1;
    bool visible = true;
    int sortingOrder = 0;
    std::string displayController;  // shown only on `displayPages` of this controller of the parent
    std::vector<int> displayPages;

    std::string text, font;              // text
    int fontSize = 0;                    // 0: the text field's default
    std::optional<engine::Color> color;  // text, image, graph
    // Layout and look, as indexes of the reader's word lists (docs/ui-package-format.md).
    int align = 0, verticalAlign = 0;        // text: left/center/right, top/middle/bottom
    bool singleLine = false;                 // text
    int fillMethod = 0;                      // image: none/horizontal/vertical
    int shape = 0;                           // graph: rect/ellipse/line
    float lineSize = 0;                      // graph
    std::optional<engine::Color> lineColor;  // graph
    bool overflowHidden = false;             // component, button, progressBar: children cut to the rectangle
    // Given values only, so a child can keep what the component of its `src` says.
    std::optional<std::string> title;       // button
    std::optional<double> min, max, value;  // progressBar
    std::string url;                        // loader
    // image: a picture; component, button, progressBar: a component whose content this one takes.
    // A name in the same package, or "ui://package/item".
    std::string src;

    std::vector<ControllerDescription> controllers;
    std::vector<TransitionDescription> transitions;
    std::vector<ObjectDescription> children;
};

struct TextureDescription {
    std::string name;
    std::string file;  // a plain file name; the asset is the package's asset path + "_" + file
};

struct PictureDescription {
    std::string name;
    std::string texture;
    std::optional<engine::Rect> rect;  // the whole texture when absent
};

struct DependencyDescription {
    std::string id;
    std::string name;
};

struct PackageDescription {
    std::string name;
    std::string id;
    std::vector<DependencyDescription> dependencies;
    std::vector<TextureDescription> textures;
    std::vector<PictureDescription> images;
    std::vector<ObjectDescription> components;
};

}  // namespace ui
