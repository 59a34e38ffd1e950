#pragma once

#include <QString>

// Every message and question the program shows goes through a Prompter, so that
// operations can be driven by tests with scripted answers. The program's own is
// the message-box prompter of the widget library; operations are handed theirs.
class Prompter {
public:
    // The button Enter presses in a question.
    enum class DefaultButton { Yes, No };

    virtual ~Prompter() = default;
    // Information box titled "提示".
    virtual void info(const QString &text) = 0;
    // An input error or a failure, titled "提示" with a warning icon.
    virtual void warn(const QString &text) = 0;
    // Yes/No question titled "询问"; true for Yes.
    virtual bool question(const QString &text, DefaultButton defaultButton) = 0;

    // A question whose Yes is the usual answer: Enter says Yes.
    bool ask(const QString &text) { return question(text, DefaultButton::Yes); }
    // A question whose Yes does harm when given without thought (selling an
    // expired batch): Enter says No.
    bool askDefaultNo(const QString &text) { return question(text, DefaultButton::No); }
    // A Yes/No question under another title (the restore asks under "提示").
    // Prompters that show no titles answer it as question().
    virtual bool askTitled(const QString &title, const QString &text, DefaultButton defaultButton = DefaultButton::Yes);

    // The prompter a test put in place of the program's own, or nullptr.
    static Prompter *installed();
    static void setInstance(Prompter *prompter);
};
