#include "guidewindow.h"

#include "programpaths.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QScrollBar>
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
    fitPictures(QFileInfo(file).absoluteDir());
    return !m_browser->document()->isEmpty();
}

void GuideWindow::fitPictures(const QDir &base)
{
    // Page pictures are taken at 1366 or 1920 pixels: shown no wider than the text.
    constexpr int kWidest = 900;
    QTextCursor cursor(m_browser->document());
    for (QTextBlock block = m_browser->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat picture = fragment.charFormat().toImageFormat();
            const QSize size = QImageReader(base.filePath(picture.name())).size();
            if (size.width() <= kWidest)
                continue;
            picture.setWidth(kWidest);
            picture.setHeight(qRound(double(size.height()) * kWidest / size.width()));
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(picture);
        }
    }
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
