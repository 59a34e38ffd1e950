#include "guidewindow.h"

#include "programpaths.h"

#include <QDir>
#include <QFileInfo>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

GuideWindow::GuideWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("GuideWindow"));
    setWindowTitle(QStringLiteral("操作说明"));
    m_browser->setObjectName(QStringLiteral("tbGuide"));
    m_browser->setOpenExternalLinks(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    // The page pictures at their own size, readable: the view scrolls sideways.
    m_browser->setLineWrapMode(QTextEdit::WidgetWidth);
    m_browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Esc closes the guide, as it closes a dialog.
    auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    resize(960, 720);
}

QString GuideWindow::guideFile()
{
    return QDir(ProgramPaths::helpDir()).filePath(QStringLiteral("使用指南.md"));
}

bool GuideWindow::load(const QString &file)
{
    if (!QFileInfo(file).isFile())
        return false;
    // Pictures are named relative to the guide ("docs/…").
    m_browser->setSearchPaths({ QFileInfo(file).absolutePath() });
    m_browser->setSource(QUrl::fromLocalFile(file), QTextDocument::MarkdownResource);
    return !m_browser->document()->isEmpty();
}

QString GuideWindow::showSection(const QString &page)
{
    QTextDocument *doc = m_browser->document();
    for (QTextBlock block = doc->begin(); block.isValid() && !page.isEmpty(); block = block.next()) {
        // The sections are the second-level headings ("## 九、库存报表…").
        if (block.blockFormat().headingLevel() != 2 || !block.text().contains(page))
            continue;
        // The heading at the top of the view, not merely somewhere in it.
        QTextCursor at(block);
        m_browser->setTextCursor(at);
        m_browser->verticalScrollBar()->setValue(m_browser->verticalScrollBar()->maximum());
        m_browser->ensureCursorVisible();
        return block.text();
    }
    m_browser->moveCursor(QTextCursor::Start);
    m_browser->ensureCursorVisible();
    return {};
}
