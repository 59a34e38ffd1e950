#pragma once

#include <QFrame>
#include <QList>

class QLabel;

// The status bar under a result grid: sunken panels of caption, value,
// caption, value …
class TotalsBar : public QFrame {
    Q_OBJECT
public:
    struct Total {
        QString caption;
        QString valueObjectName; // names the value panel for tests
    };
    TotalsBar(const QList<Total> &totals, QWidget *parent = nullptr);

    void setValue(int index, const QString &text);
    QString value(int index) const;
    // Blanks every value: the list they described is no longer shown.
    void clear();

private:
    QList<QLabel *> m_values;
};
