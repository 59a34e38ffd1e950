#pragma once

#include <QString>

// Every message and question the program shows goes through a Prompter, so that
// operations can be driven by tests with scripted answers. The program's own is
// the message-box prompter of the widget library; operations are handed theirs.
class Prompter {
public:
    virtual ~Prompter() = default;
    // Information box titled "提示".
    virtual void info(const QString &text) = 0;
    // An input error or a failure, titled "提示" with a warning icon.
    virtual void warn(const QString &text) = 0;
    // Yes/No question titled "询问"; true for Yes.
    virtual bool ask(const QString &text) = 0;
    // A Yes/No question under another title (the restore asks under "提示").
    // Prompters that show no titles answer it as ask().
    virtual bool askTitled(const QString &title, const QString &text);

    // The prompter a test put in place of the program's own, or nullptr.
    static Prompter *installed();
    static void setInstance(Prompter *prompter);
};
