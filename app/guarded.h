#pragma once

#include <functional>

class Prompter;

// Runs one user action. An error of the program (QuvoError: a conversion or
// database message) stops the action and is shown through `prompter`; other
// exceptions are not caught here. True when the action ran to its end.
bool runGuarded(Prompter &prompter, const std::function<void()> &action);
