#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QBoxLayout;
class QDialog;
class QWidget;

// Enter moves on, as on the bill entry page: Enter in a field of the chain
// moves the focus to the next field that can take it (enabled, visible,
// editable; a button in the chain, such as a field's chooser, is reached by Tab
// only, while a check box or radio is a field); Enter in the last one presses the main button. Tab follows the same
// order, ending on the main button. A field whose own Enter runs a
// lookup keeps it (the lookup moves the focus itself) and is listed for Tab.
class EnterChain : public QObject {
    Q_OBJECT
public:
    // `mainButton` may be null (a group whose fields take effect at once): Enter
    // in the last field then stays there.
    static EnterChain *install(const QList<QWidget *> &fields, QAbstractButton *mainButton);
    // Fields shown for reading only: reached by a click, never by Tab.
    static void readOnlyOutOfTab(const QList<QWidget *> &fields);

    // The field Enter in `field` goes to, or nullptr when it presses the main button.
    QWidget *nextAfter(QWidget *field) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    EnterChain(const QList<QWidget *> &fields, QAbstractButton *mainButton);
    QList<QPointer<QWidget>> m_fields;
    QPointer<QAbstractButton> m_main;
};

// The "确定" / "取消" row of a small dialog, appended to `layout`: Enter moves
// through `fields` (Tab in the same order) and presses "确定" in the last.
void addOkCancel(QDialog *dialog, QBoxLayout *layout, const QList<QWidget *> &fields);
