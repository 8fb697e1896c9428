#pragma once
// How the master editors show what their save rule answered.
#include "domain/master/words.h"
#include "ui/msg.h"

#include <QWidget>
#include <functional>

using BoxOf = std::function<QWidget*(const QString& field)>;

// A refusal is shown in the rule's words ("警告" for a duplicate) and the focus sent to the
// box it names.
inline void showRefusal(const Words::Refusal& refused, QWidget* window, const BoxOf& boxOf) {
    if (refused.warning) Msg::warn(refused.text, window);
    else Msg::info(refused.text, window);
    if (QWidget* box = boxOf(refused.field)) box->setFocus();
}

// The same for a save's answer; true when it was refused.
inline bool showRefusal(const Words::Saved& saved, QWidget* window, const BoxOf& boxOf) {
    const auto* refused = std::get_if<Words::Refusal>(&saved);
    if (refused) showRefusal(*refused, window, boxOf);
    return refused;
}
