#pragma once
// A button: a component with a title (shown by its "title" text child, when it has one) and one click
// handler. Setting a handler replaces the previous one. Click() presses the button, for tests and for a
// headless front-end (which checks isVisibleOnScreen first, as a player could only press what is shown).
#include <functional>
#include <string>

#include "ui/ui_component.h"

namespace ui {

class Button : public UIComponent {
  public:
    using ClickHandler = std::function<void()>;

    const char* typeName() const override { return "Button"; }
    std::string Describe() const override;

    const std::string& title() const { return m_title; }
    void SetTitle(std::string title);

    void SetClickHandler(ClickHandler handler) { m_onClick = std::move(handler); }
    bool hasClickHandler() const { return static_cast<bool>(m_onClick); }
    // Runs the handler; false when the button is disposed or has none.
    bool Click();

  protected:
    void OnDispose() override;

  private:
    std::string m_title;
    ClickHandler m_onClick;
};

}  // namespace ui
