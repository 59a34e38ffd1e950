#pragma once

#include <QObject>
#include <QString>

// Discards every typed character not in `allowed`; keys that type nothing
// (arrows, Backspace, Enter) pass.
class KeyFilter : public QObject {
    Q_OBJECT
public:
    static void install(QObject *target, const QString &allowed);
    // "0"–"9", "-" and "." for prices, quantities and amounts.
    static void installNumeric(QObject *target);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyFilter(QObject *parent, const QString &allowed);
    QString m_allowed;
};
