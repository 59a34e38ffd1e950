/*
 * Runs an action, catching only QuvoError and its subclasses and showing their message as a
 * warning.
 */
#include "guarded.h"

#include "errors.h"
#include "prompter.h"

bool runGuarded(Prompter &prompter, const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const QuvoError &e) {
        prompter.warn(e.message());
    }
    return false;
}
