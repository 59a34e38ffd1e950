#pragma once

#include <QString>
#include <QWidget>

// One page of the main window as the frame sees it.
class FramePage : public QWidget {
    Q_OBJECT
public:
    explicit FramePage(const QString &caption, QWidget *parent = nullptr);

    const QString &caption() const { return m_caption; }

    // What the page re-reads when the user turns to it.
    virtual void pageShown() { }
    // The page's part of the start-up after a successful login.
    virtual void prepareAfterLogin() { }
    // What the user should hear as the program closes (empty: nothing).
    virtual QString closingNote() { return {}; }

private:
    QString m_caption;
};

// A page whose work is not there yet: its caption and nothing else.
class PlaceholderPage : public FramePage {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString &caption, QWidget *parent = nullptr);
};
