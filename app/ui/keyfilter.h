#pragma once

#include <QObject>
#include <QString>
#include <QValidator>

// A field's character rule. Typed characters not in `allowed` are discarded;
// keys that type nothing (arrows, Backspace, Enter) pass. On a line edit the
// same rule holds whatever the way in (paste, drag and drop, an input method):
// full-width forms become their ASCII twins ("１２。５" → "12.5") and an edit
// that still holds another character is refused as a whole.
class KeyFilter : public QObject {
    Q_OBJECT
public:
    static void install(QObject *target, const QString &allowed);
    // The rule for typed keys only: for a field whose text mostly comes from
    // elsewhere (a folder from its chooser) and may hold other characters.
    static void installKeysOnly(QObject *target, const QString &allowed);
    // "0"–"9", "-" and "." for prices, quantities and amounts.
    static void installNumeric(QObject *target);

    // Full-width ASCII forms and the ideographic full stop "。" as ASCII.
    static QString narrowed(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyFilter(QObject *parent, const QString &allowed);
    QString m_allowed;
};

// The rule of KeyFilter for everything that reaches a line edit's text.
class CharacterRule : public QValidator {
    Q_OBJECT
public:
    CharacterRule(const QString &allowed, QObject *parent);
    State validate(QString &input, int &pos) const override;

private:
    QString m_allowed;
};
