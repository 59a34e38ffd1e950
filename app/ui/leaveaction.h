#pragma once

#include <functional>

class QWidget;

// Runs `action` each time the keyboard focus leaves `field`, whether its text
// changed or not (QLineEdit::editingFinished fires only after a change).
void onLeave(QWidget *field, std::function<void()> action);
