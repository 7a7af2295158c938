#pragma once
// Small pieces shared by the screens' Populate operations and dismiss-and-act buttons.

#include "app/ui/TweenAnimDirector.h"

#include "engine/ui/TextLabel.h"

#include <functional>
#include <string>
#include <utility>

// Populate leaves a label alone when given an empty text (or when the label is absent).
inline void SetLabelText(const engine::Ref<engine::TextLabel>& label, const std::string& text) {
    if (label && !text.empty()) label->text = text;
}

// A dismiss-and-act button: the director plays its hide sequence and `then` runs when it
// completes. The screen's main root stays on. Without a director there is nothing to play, so
// `then` runs at once.
inline void DismissThen(TweenAnimDirector* director, std::function<void()> then) {
    if (!director) {
        if (then) then();
        return;
    }
    director->onHideComplete = std::move(then);
    director->PlayHideTweens();
}
