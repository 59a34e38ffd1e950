#pragma once

#include <QString>

class QWidget;

// Every message and question the program shows goes through a Prompter, so that
// operations can be driven by tests with scripted answers.
class Prompter {
public:
    virtual ~Prompter() = default;
    // Information box titled "提示".
    virtual void info(const QString &text) = 0;
    // An input error or a failure, titled "提示" with a warning icon.
    virtual void warn(const QString &text) = 0;
    // Yes/No question titled "询问"; true for Yes.
    virtual bool ask(const QString &text) = 0;

    // The program-wide prompter; a message box prompter unless a test installed another.
    static Prompter &instance();
    static void setInstance(Prompter *prompter);
};

class MessageBoxPrompter : public Prompter {
public:
    void info(const QString &text) override;
    void warn(const QString &text) override;
    bool ask(const QString &text) override;
};
