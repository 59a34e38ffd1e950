#pragma once

#include "prompter.h"

#include <QList>
#include <QStringList>

// A Prompter for tests: every message is expected in order with its text, and
// every question answered from the script. Anything else is recorded as a problem.
class ScriptedPrompter : public Prompter {
public:
    enum Kind { Info, Warn, Ask };

    // An empty expected text accepts any text (a database's own message, say).
    ScriptedPrompter &expectInfo(const QString &text);
    ScriptedPrompter &expectWarn(const QString &text);
    // A question with its answer and the button Enter would press: a question
    // shown with another default button is a problem.
    ScriptedPrompter &expectAsk(const QString &text, bool answer, DefaultButton defaultButton = DefaultButton::Yes);
    // `title`: the question's title when it must be that one ("询问" for ask()).
    ScriptedPrompter &expectAsk(const QString &text, bool answer, const QString &title,
        DefaultButton defaultButton = DefaultButton::Yes);

    void info(const QString &text) override;
    void warn(const QString &text) override;
    bool question(const QString &text, DefaultButton defaultButton) override;
    bool askTitled(const QString &title, const QString &text, DefaultButton defaultButton) override;

    // True when every expected message came and nothing else did.
    bool done() const { return m_script.isEmpty() && m_problems.isEmpty(); }
    QString report() const;
    const QStringList &shown() const { return m_shown; }
    void reset();

private:
    struct Step {
        Kind kind;
        QString text;
        bool answer;
        DefaultButton defaultButton;
        QString title;
    };
    bool take(Kind kind, const QString &text, DefaultButton defaultButton = DefaultButton::Yes, const QString &title = QString());

    QList<Step> m_script;
    QStringList m_shown;
    QStringList m_problems;
};
