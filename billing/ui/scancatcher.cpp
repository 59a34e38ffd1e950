#include "scancatcher.h"

#include "gs1.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

ScanCatcher::ScanCatcher(Handler onScan, QObject *parent)
    : QObject(parent)
    , m_onScan(std::move(onScan))
{
}

void ScanCatcher::watch(QWidget *field)
{
    field->installEventFilter(this);
    connect(field, &QObject::destroyed, this, [this](QObject *gone) {
        m_typed.remove(gone);
        m_before.remove(gone);
    });
}

QString ScanCatcher::scanIn(const QString &typed)
{
    // The scan begins at one of the places a label's text can begin (an
    // element string, a URI, an MA code, a plain code's first digit); the
    // first of them from which the rest reads as a scan.
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const QChar c = typed.at(i);
        const bool firstDigit = c.isDigit() && (i == 0 || !typed.at(i - 1).isDigit());
        if (c != QLatin1Char(']') && c != QLatin1Char('(') && c != QLatin1Char('0') && c != Gs1::kGroupSeparator
            && c != QLatin1Char('h') && c != QLatin1Char('H') && c != QLatin1Char('M') && !firstDigit)
            continue;
        const QString rest = typed.mid(i);
        if (Gs1::looksLikeScan(rest))
            return rest;
    }
    return QString();
}

namespace {

QString textOf(QObject *field)
{
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        return edit->text();
    if (auto *combo = qobject_cast<QComboBox *>(field))
        return combo->currentText();
    return QString();
}

void setTextOf(QObject *field, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->setText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(field))
        combo->setEditText(text);
}

} // namespace

bool ScanCatcher::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        m_typed.remove(watched);
        break;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QString typed = m_typed.take(watched);
            const QString before = m_before.take(watched);
            QString scan = scanIn(typed);
            if (!scan.isEmpty()) {
                // What the scanner's keys left in the field goes; the scan fills what it fills.
                setTextOf(watched, before);
            } else {
                scan = scanIn(textOf(watched));
                if (!scan.isEmpty())
                    setTextOf(watched, QString());
            }
            if (scan.isEmpty())
                return false;
            m_onScan(scan, static_cast<QWidget *>(watched));
            return true;
        }
        if (!m_typed.contains(watched))
            m_before.insert(watched, textOf(watched));
        if (key->key() == Qt::Key_Backspace) {
            QString &typed = m_typed[watched];
            typed.chop(1);
        } else if (key->key() == Qt::Key_BracketRight && key->modifiers().testFlag(Qt::ControlModifier)) {
            m_typed[watched] += Gs1::kGroupSeparator; // a scanner's FNC1 sent as Ctrl+]
        } else if (!key->text().isEmpty()) {
            m_typed[watched] += key->text();
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
