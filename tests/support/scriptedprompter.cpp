#include "scriptedprompter.h"

namespace {
const char *kindName(ScriptedPrompter::Kind kind)
{
    switch (kind) {
    case ScriptedPrompter::Info:
        return "info";
    case ScriptedPrompter::Warn:
        return "warn";
    case ScriptedPrompter::Ask:
        return "ask";
    }
    return "?";
}

QString buttonName(Prompter::DefaultButton button)
{
    return button == Prompter::DefaultButton::Yes ? QStringLiteral("Yes") : QStringLiteral("No");
}
} // namespace

ScriptedPrompter &ScriptedPrompter::expectInfo(const QString &text)
{
    m_script.append({ Info, text, false, DefaultButton::Yes, {} });
    return *this;
}

ScriptedPrompter &ScriptedPrompter::expectWarn(const QString &text)
{
    m_script.append({ Warn, text, false, DefaultButton::Yes, {} });
    return *this;
}

ScriptedPrompter &ScriptedPrompter::expectAsk(const QString &text, bool answer, DefaultButton defaultButton)
{
    m_script.append({ Ask, text, answer, defaultButton, {} });
    return *this;
}

ScriptedPrompter &ScriptedPrompter::expectAsk(
    const QString &text, bool answer, const QString &title, DefaultButton defaultButton)
{
    m_script.append({ Ask, text, answer, defaultButton, title });
    return *this;
}

bool ScriptedPrompter::take(Kind kind, const QString &text, DefaultButton defaultButton, const QString &title)
{
    m_shown.append(text);
    if (m_script.isEmpty()) {
        m_problems.append(QStringLiteral("unexpected %1: %2").arg(QString::fromLatin1(kindName(kind)), text));
        return false;
    }
    const Step step = m_script.takeFirst();
    if (step.kind != kind || (!step.text.isEmpty() && step.text != text)) {
        m_problems.append(QStringLiteral("expected %1 \"%2\", got %3 \"%4\"")
                              .arg(QString::fromLatin1(kindName(step.kind)), step.text,
                                  QString::fromLatin1(kindName(kind)), text));
        return false;
    }
    if (!step.title.isEmpty() && step.title != title) {
        m_problems.append(QStringLiteral("expected the title \"%1\" for \"%2\", got \"%3\"").arg(step.title, text, title));
        return false;
    }
    if (kind == Ask && step.defaultButton != defaultButton) {
        m_problems.append(QStringLiteral("question \"%1\" shown with %2 as its default button, expected %3")
                              .arg(text, buttonName(defaultButton), buttonName(step.defaultButton)));
        return false;
    }
    return step.answer;
}

void ScriptedPrompter::info(const QString &text)
{
    take(Info, text);
}

void ScriptedPrompter::warn(const QString &text)
{
    take(Warn, text);
}

bool ScriptedPrompter::question(const QString &text, DefaultButton defaultButton)
{
    return take(Ask, text, defaultButton, QStringLiteral("询问"));
}

bool ScriptedPrompter::askTitled(const QString &title, const QString &text, DefaultButton defaultButton)
{
    return take(Ask, text, defaultButton, title);
}

QString ScriptedPrompter::report() const
{
    QStringList lines = m_problems;
    for (const Step &s : m_script)
        lines.append(QStringLiteral("never shown: %1 \"%2\"").arg(QString::fromLatin1(kindName(s.kind)), s.text));
    return lines.join(QLatin1Char('\n'));
}

void ScriptedPrompter::reset()
{
    m_script.clear();
    m_shown.clear();
    m_problems.clear();
}
