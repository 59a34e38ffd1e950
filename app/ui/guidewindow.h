#pragma once

#include <QWidget>

class QTextBrowser;

// The user's guide, shown by the program itself: the Markdown text of
// 帮助说明/使用指南.md with the page pictures beside each section.
class GuideWindow : public QWidget {
    Q_OBJECT
public:
    explicit GuideWindow(QWidget *parent = nullptr);

    // The guide file of an installed or built program.
    static QString guideFile();

    // Reads the guide; false when the file is not there.
    bool load(const QString &file = guideFile());
    // Shows the section whose heading names `page` (a page caption such as
    // "库存报表"); the start of the guide when no heading does.
    // The section's heading text, empty when none was found.
    QString showSection(const QString &page);

    QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser;
};
