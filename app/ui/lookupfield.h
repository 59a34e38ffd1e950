#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// An entry field with its ">>>" button: the button is shown only while the
// field has the keyboard focus (or the focus went to the button itself).
class LookupField : public QWidget {
    Q_OBJECT
public:
    // `objectName` names the line edit, so pages and tests find it as the field.
    explicit LookupField(const QString &objectName, QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    QToolButton *button() const { return m_button; }
    QString text() const;
    void setText(const QString &text);
    void hideButton();
    // Enter in the field runs the lookup (as ">>>" does) instead of reaching the dialog.
    void setLookupOnEnter(bool on);

signals:
    void buttonClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_edit;
    QToolButton *m_button;
    bool m_lookupOnEnter = false;
};
