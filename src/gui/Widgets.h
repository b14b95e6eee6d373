#pragma once
// Shorthands that build common UI objects the way scene builders need them: a canvas, and
// images, texts, buttons, sliders, toggles, input fields and scroll views under a parent, each
// a named object with a RectTransform.
#include <string>

#include "engine/GameObject.h"
#include "gui/Button.h"
#include "gui/Canvas.h"
#include "gui/Image.h"
#include "gui/InputField.h"
#include "gui/RectTransform.h"
#include "gui/ScrollView.h"
#include "gui/Slider.h"
#include "gui/Text.h"
#include "gui/Toggle.h"

namespace gui {

engine::GameObject& CreateCanvas(const std::string& name, int sortingOrder = 0);
// A plain UI object (RectTransform only) under parent, anchored at one point.
engine::GameObject& CreateUIObject(const std::string& name, engine::GameObject& parent, glm::vec2 anchor = {0.5f, 0.5f},
                                   glm::vec2 offset = {0.f, 0.f}, glm::vec2 size = {100.f, 100.f});
Image& CreateImage(const std::string& name, engine::GameObject& parent, const std::string& sprite, glm::vec2 anchor,
                   glm::vec2 offset, glm::vec2 size);
Text& CreateText(const std::string& name, engine::GameObject& parent, const std::string& text, float fontSize,
                 glm::vec2 anchor, glm::vec2 offset, glm::vec2 size);
// A button whose background image is on the same object; label text (if any) in a child "Text".
Button& CreateButton(const std::string& name, engine::GameObject& parent, const std::string& sprite, glm::vec2 anchor,
                     glm::vec2 offset, glm::vec2 size, const std::string& label = {});
// Background, "Fill Area/Fill" and "Handle" children.
Slider& CreateSlider(const std::string& name, engine::GameObject& parent, glm::vec2 anchor, glm::vec2 offset,
                     glm::vec2 size);
Toggle& CreateToggle(const std::string& name, engine::GameObject& parent, glm::vec2 anchor, glm::vec2 offset,
                     glm::vec2 size);
InputField& CreateInputField(const std::string& name, engine::GameObject& parent, glm::vec2 anchor, glm::vec2 offset,
                             glm::vec2 size, float fontSize = 32.f);
// A viewport (masked) and a content object anchored at its top-left, contentSize big.
ScrollView& CreateScrollView(const std::string& name, engine::GameObject& parent, glm::vec2 anchor, glm::vec2 offset,
                             glm::vec2 size, glm::vec2 contentSize);

}  // namespace gui
