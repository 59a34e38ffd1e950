#pragma once

#include "prompter.h"

// The program's own prompter: Qt message boxes over the active window.
class MessageBoxPrompter : public Prompter {
public:
    void info(const QString &text) override;
    void warn(const QString &text) override;
    bool question(const QString &text, DefaultButton defaultButton) override;
    bool askTitled(const QString &title, const QString &text, DefaultButton defaultButton) override;
};
