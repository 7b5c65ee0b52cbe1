#pragma once
// One log text (event 1, or 7 for an error entry). Owners keep one and reuse it for every line.
#include "EventElement.h"

#include <string>
#include <utility>

class CLogElement : public CEventElement {
public:
    // Takes the owner's network id; the text starts empty.
    explicit CLogElement(const CEventElement& owner);
    CLogElement(const CEventElement& owner, std::string text);

    void Clear() override { text_.clear(); }

    void setText(std::string text) { text_ = std::move(text); }
    const std::string& getText() const { return text_; }

private:
    std::string text_;
};
