#pragma once

#include <QDialog>
#include <optional>

class Prompter;
class QPlainTextEdit;

// "修改原因" / "删除原因": asks why a saved bill is re-saved or deleted. The
// reason is required: "确定" with nothing typed says so and stays open.
class ChangeReasonDialog : public QDialog {
    Q_OBJECT
public:
    ChangeReasonDialog(const QString &billNumber, bool deleting, Prompter &prompter, QWidget *parent = nullptr);
    // The same for any change whose reason is kept: `caption` says what changes.
    ChangeReasonDialog(const QString &title, const QString &caption, Prompter &prompter, QWidget *parent = nullptr);

    // The reason given, or nothing when the dialog was cancelled.
    static std::optional<QString> ask(const QString &billNumber, bool deleting, Prompter &prompter, QWidget *parent);
    static std::optional<QString> askWhy(const QString &title, const QString &caption, Prompter &prompter, QWidget *parent);

    QString reason() const;

private:
    void build(const QString &title, const QString &caption);
    void confirm();

    Prompter &m_prompter;
    bool m_deleting;
    QPlainTextEdit *m_reason;
};
