// The tooltips of one window: tools over whole controls and tools over
// rectangles under a tool number, kept in registration order. Both back ends
// of the window layer keep their tools here, so they find the same tip.
#pragma once

#include <string>
#include <vector>

#include "Window.h"

namespace kolvar::ui {

class ToolTable {
 public:
  struct Tool {
    int id = 0;  // control tool: the control; rectangle tool: the tool number
    bool rect = false;
    Rect r;  // rectangle tools only, dialog units
    std::string text;
  };

  void AddControl(int id, const std::string& text) { tools_.push_back(Tool{id, false, Rect{}, text}); }
  void AddRect(int tool, Rect r, const std::string& text) { tools_.push_back(Tool{tool, true, r, text}); }

  // Replaces the text of the rectangle tools with that number; no effect
  // for an unknown number.
  void SetText(int tool, const std::string& text) {
    for (Tool& t : tools_) {
      if (t.rect && t.id == tool) t.text = text;
    }
  }

  // The text of the rectangle tool with that number, else of the control
  // tool over that control, else empty.
  std::string Text(int tool) const {
    for (const Tool& t : tools_) {
      if (t.rect && t.id == tool) return t.text;
    }
    for (const Tool& t : tools_) {
      if (!t.rect && t.id == tool) return t.text;
    }
    return {};
  }

  // The first tool with a text whose rectangle (a control tool's being
  // `controlRect(id)`) satisfies `contains`; null when none does, since a
  // tool with an empty text shows no tip.
  template <class ControlRect, class Contains>
  const Tool* Find(ControlRect controlRect, Contains contains) const {
    for (const Tool& t : tools_) {
      if (t.text.empty()) continue;
      if (contains(t.rect ? t.r : controlRect(t.id))) return &t;
    }
    return nullptr;
  }

 private:
  std::vector<Tool> tools_;
};

}  // namespace kolvar::ui
