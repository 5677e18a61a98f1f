/*
 * Turns component descriptions into trees of UI objects. Build starts a recursion in which
 * BuildObject makes an object by its type name, fills it from the component its `src` names, then
 * from its own description, and applies its fields last. BuildContent calls back into BuildObject
 * for the children, and a `src` may lead into another package. One build stack is passed through
 * the whole recursion to stop a component from including itself. The registered loader creator
 * sits in a static and applies to loaders from packages as well.
 */
#include "ui/object_factory.h"

#include <algorithm>

#include "engine/engine_log.h"
#include "ui/button.h"
#include "ui/graph.h"
#include "ui/image.h"
#include "ui/loader.h"
#include "ui/loader_3d.h"
#include "ui/package.h"
#include "ui/progress_bar.h"
#include "ui/text_field.h"

namespace ui {

namespace {

ObjectFactory::LoaderCreator& Creator() {
    static ObjectFactory::LoaderCreator creator;
    return creator;
}

// Components being built, innermost last: a component met again includes itself.
using BuildStack = std::vector<const ObjectDescription*>;

// Declared ahead because BuildContent and BuildObject call each other.
std::shared_ptr<UIObject> BuildObject(const Package& package, const ObjectDescription& d, BuildStack& stack);

// A plain name is looked up in `package`, which has to be the package the description came from,
// not the one the build started in.
const PackageItem* Resolve(const Package& package, const std::string& src) {
    return src.starts_with("ui://") ? Package::GetItemByURL(src) : package.GetItem(src);
}

void Report(const Package& package, const std::string& message) {
    engine::EngineLog::Error("ui: package " + package.name() + ": " + message);
}

// Runs twice on an object whose `src` was built: first with the source's description, then with
// its own. Own children therefore come after the source's, and an own size replaces the source's.
void BuildContent(UIComponent& target, const Package& package, const ObjectDescription& d,
                  BuildStack& stack) {
    if (d.size) target.SetSize(d.size->x, d.size->y);
    for (const auto& c : d.controllers) target.AddController(c.name, c.pages)->SetSelectedIndex(c.selected);
    for (const auto& t : d.transitions) target.AddTransition(t.name, t.duration);
    for (const auto& child : d.children)
        if (auto object = BuildObject(package, child, stack)) target.AddChild(std::move(object));
}

// Content of the component named by `src`, built into `target` before the object's own content.
// Returns the source's description, or null when it could not be built.
const ObjectDescription* BuildSource(UIComponent& target, const Package& package, const ObjectDescription& d,
                                     BuildStack& stack) {
    const PackageItem* item = Resolve(package, d.src);
    if (!item || item->kind != PackageItem::Kind::Component) {
        Report(package, d.name + ": no component " + d.src);
        return nullptr;
    }
    // Compares description addresses along the current nesting only, so using a component twice
    // side by side is fine. If A holds B and a child of B names A, the stack is [A, B] when A is
    // met again: the child gets nothing from A but keeps its own content.
    if (std::find(stack.begin(), stack.end(), item->component) != stack.end()) {
        Report(package, d.name + ": component " + d.src + " includes itself");
        return nullptr;
    }
    stack.push_back(item->component);
    // Passes the item's owner rather than `package`, so plain names inside the source resolve in
    // the source's own package.
    BuildContent(target, *item->owner, *item->component, stack);
    stack.pop_back();
    return item->component;
}

void ApplyCommon(UIObject& o, const ObjectDescription& d) {
    o.SetName(d.name);
    o.SetPosition(d.position.x, d.position.y);
    if (d.size) o.SetSize(d.size->x, d.size->y);
    o.SetPivot(d.pivot.x, d.pivot.y);
    o.SetScale(d.scale.x, d.scale.y);
    o.SetRotation(d.rotation);
    o.SetAlpha(d.alpha);
    o.SetVisible(d.visible);
    o.SetSortingOrder(d.sortingOrder);
    // The controller is given by name because the object has no parent yet: BuildContent adds it
    // only after BuildObject returns.
    if (!d.displayController.empty()) o.SetDisplayPages(d.displayController, d.displayPages);
}

void ApplyPicture(Image& image, const Package& package, const ObjectDescription& d) {
    if (d.color) image.SetColor(*d.color);
    if (d.src.empty()) return;
    const PackageItem* item = Resolve(package, d.src);
    if (!item || item->kind != PackageItem::Kind::Image) {
        Report(package, d.name + ": no image " + d.src);
        return;
    }
    // Stores the full address, so a plain name stays resolvable outside this package. It is set
    // even when the item has no texture.
    image.SetSource(Package::URL(item->owner->name(), item->name));
    image.SetTexture(item->texture);
    if (!d.size && item->texture) image.SetSize(item->texture->width(), item->texture->height());
}

// The object's own values win over those of the component it takes its content from.
void ApplyComponentFields(UIObject& o, const ObjectDescription& d, const ObjectDescription* source) {
    // Falls back to the source only when the object's own optional is empty. A button without a
    // title whose source says "OK" gets "OK"; with both empty the title setter is not called.
    auto pick = [&](auto member) { return d.*member || !source ? d.*member : source->*member; };
    if (auto* button = dynamic_cast<Button*>(&o)) {
        if (auto title = pick(&ObjectDescription::title)) button->SetTitle(*title);
    } else if (auto* bar = dynamic_cast<ProgressBar*>(&o)) {
        if (auto min = pick(&ObjectDescription::min)) bar->SetMin(*min);
        if (auto max = pick(&ObjectDescription::max)) bar->SetMax(*max);
        // Comes after min and max so that the value is set with the new range in place. With no
        // value given, the bar's current one is set again.
        bar->SetValue(pick(&ObjectDescription::value).value_or(bar->value()));
    }
}

void ApplyTypeFields(UIObject& o, const Package& package, const ObjectDescription& d) {
    if (auto* text = dynamic_cast<TextField*>(&o)) {
        text->SetText(d.text);
        text->SetFont(d.font);
        if (d.fontSize > 0) text->SetFontSize(d.fontSize);
        if (d.color) text->SetColor(*d.color);
        // The casts here and below need the enums to keep the order of the reader's word lists:
        // align 1 means center, so reordering TextField::Align would change how packages look.
        text->SetAlign(static_cast<TextField::Align>(d.align));
        text->SetVerticalAlign(static_cast<TextField::VerticalAlign>(d.verticalAlign));
        text->SetSingleLine(d.singleLine);
    } else if (auto* image = dynamic_cast<Image*>(&o)) {
        ApplyPicture(*image, package, d);
        image->SetFillMethod(static_cast<Image::FillMethod>(d.fillMethod));
    } else if (auto* graph = dynamic_cast<Graph*>(&o)) {
        if (d.color) graph->SetColor(*d.color);
        graph->SetShape(static_cast<Graph::Shape>(d.shape));
        graph->SetLineSize(d.lineSize);
        if (d.lineColor) graph->SetLineColor(*d.lineColor);
    } else if (auto* loader = dynamic_cast<Loader*>(&o)) {
        loader->SetUrl(d.url);
    }
}

std::shared_ptr<UIObject> BuildObject(const Package& package, const ObjectDescription& d, BuildStack& stack) {
    auto object = ObjectFactory::NewObject(d.type);
    if (!object) return nullptr;  // the reader admits known types only
    auto* component = dynamic_cast<UIComponent*>(object.get());
    // The type name is checked as well as the class, so an object of another type takes no content
    // even if its class derives from UIComponent.
    const bool hasContent =
        component && (d.type == "component" || d.type == "button" || d.type == "progressBar");
    const ObjectDescription* source = nullptr;
    if (hasContent) {
        if (!d.src.empty()) source = BuildSource(*component, package, d, stack);
        BuildContent(*component, package, d, stack);
    }
    ApplyCommon(*object, d);
    if (hasContent) {
        // Either flag turns clipping on. An own false cannot undo the source's true, because a
        // plain bool does not tell "not given" from false.
        component->SetClipsChildren(d.overflowHidden || (source && source->overflowHidden));
        ApplyComponentFields(*object, d, source);
    }
    ApplyTypeFields(*object, package, d);
    return object;
}

}  // namespace

void ObjectFactory::SetLoaderCreator(LoaderCreator creator) {
    Creator() = std::move(creator);
}

// A creator that returns null falls back to the plain loader, so callers need no null check.
std::shared_ptr<Loader> ObjectFactory::NewLoader() {
    if (Creator())
        if (auto loader = Creator()()) return loader;
    return std::make_shared<Loader>();
}

std::shared_ptr<UIObject> ObjectFactory::NewObject(std::string_view type) {
    if (type == "text") return std::make_shared<TextField>();
    if (type == "image") return std::make_shared<Image>();
    if (type == "loader") return NewLoader();
    if (type == "graph") return std::make_shared<Graph>();
    if (type == "component") return std::make_shared<UIComponent>();
    if (type == "button") return std::make_shared<Button>();
    if (type == "progressBar") return std::make_shared<ProgressBar>();
    if (type == "loader3D") return std::make_shared<Loader3D>();
    return nullptr;
}

std::shared_ptr<UIComponent> ObjectFactory::Build(const Package& package,
                                                  const ObjectDescription& component) {
    // Starts with the component itself on the stack, so a direct child that names it is already
    // caught. This works by address: `component` must be the description held by the package, not
    // a copy.
    BuildStack stack{&component};
    return std::dynamic_pointer_cast<UIComponent>(BuildObject(package, component, stack));
}

}  // namespace ui
