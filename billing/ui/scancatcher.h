#pragma once

#include <QHash>
#include <QObject>
#include <functional>

class QWidget;

// What a hand scanner types into a field, caught as it ends with Enter. A
// scanner is a keyboard: its keys reach whatever field has the focus, which
// may drop some of them (the group separator, or letters in a number field).
// So the catcher keeps the keys typed into each watched field since the field
// was entered or since the last Enter, and at Enter takes them, or else the
// field's text, for a scan when Gs1::looksLikeScan() says so. A scan's Enter
// goes to `onScan` and no further; any other Enter goes on as before.
class ScanCatcher : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QString &scanned, QWidget *field)>;
    explicit ScanCatcher(Handler onScan, QObject *parent = nullptr);

    // Watches `field` (a line edit, or an editable combo box). Install it after
    // the field's other key filters, so that it sees the keys first.
    void watch(QWidget *field);

    // The scan at the end of `typed` (a trader may type before scanning), or
    // an empty text when there is none.
    static QString scanIn(const QString &typed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Handler m_onScan;
    QHash<QObject *, QString> m_typed; // the keys since the field was entered or since Enter
    QHash<QObject *, QString> m_before; // the field's text before those keys
};
