#include "tformmain.h"

#include "errors.h"
#include "framepage.h"
#include "guidewindow.h"
#include "helppage.h"
#include "programpaths.h"
#include "prompter.h"
#include "tdemodm.h"
#include "tglobal.h"
#include "windowfit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

const QString TFormmain::kTitle = QStringLiteral("Quvo医疗器械进销存财务管理系统单机版");
const QString TFormmain::kSupportPhone = QStringLiteral("400-826-7886");

TFormmain::TFormmain(TGlobal &global, TDemoDM &dm, Prompter &prompter, QWidget *parent)
    : QMainWindow(parent)
    , m_global(global)
    , m_dm(dm)
    , m_prompter(prompter)
    , m_pages(new QTabWidget(this))
{
    setObjectName(QStringLiteral("Formmain"));
    setWindowTitle(kTitle + QLatin1Char(' ') + kSupportPhone);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->setDocumentMode(true);
    setCentralWidget(m_pages);
    // Who is working, for everyone who looks at the screen.
    m_operator = new QLabel(this);
    m_operator->setObjectName(QStringLiteral("lblOperator"));
    statusBar()->addPermanentWidget(m_operator);
    m_notice = new QPushButton(this);
    m_notice->setObjectName(QStringLiteral("btnStockNotice"));
    m_notice->setFlat(true);
    m_notice->setFocusPolicy(Qt::NoFocus);
    m_notice->setCursor(Qt::PointingHandCursor);
    m_notice->setToolTip(QStringLiteral("点击打开近效期库存"));
    m_notice->setVisible(false);
    statusBar()->addWidget(m_notice);
    WindowFit::resize(this, QSize(1200, 760));
    connect(m_pages, &QTabWidget::currentChanged, this, &TFormmain::pageChanged);
    // Alt+F4 closes as the title bar's button does, through closeEvent(), also
    // where no window manager takes the key (a kiosk session, say).
    auto *quit = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
    // F1 opens the guide at the section of the page in front.
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] {
        if (FramePage *p = page(m_pages->currentIndex()))
            showGuide(p->caption());
    });
}

void TFormmain::addPage(FramePage *page)
{
    m_programTurn = true;
    m_pages->addTab(page, page->caption());
    m_programTurn = false;
}

void TFormmain::setHelpPage(HelpPage *page)
{
    m_help = page;
    page->setGuideAction([this] { showGuide(QString()); });
    addPage(page);
}

QMenu *TFormmain::qualityMenu()
{
    if (auto *menu = menuBar()->findChild<QMenu *>(QStringLiteral("menuQuality")))
        return menu;
    QMenu *menu = menuBar()->addMenu(QStringLiteral("质量管理(&Q)"));
    menu->setObjectName(QStringLiteral("menuQuality"));
    return menu;
}

FramePage *TFormmain::page(int index) const
{
    return qobject_cast<FramePage *>(m_pages->widget(index));
}

bool TFormmain::startUp(const std::function<bool()> &login)
{
    if (!login())
        return false;
    if (!m_dm.reopen()) {
        m_prompter.warn(m_dm.stateMessage());
        return false;
    }

    // The entry page is selected by the program, not by the user: no refresh.
    m_programTurn = true;
    m_pages->setCurrentIndex(0);
    m_programTurn = false;

    for (int i = 0; i < m_pages->count(); ++i) {
        if (FramePage *p = page(i))
            p->prepareAfterLogin();
    }

    m_operator->setText(QStringLiteral("操作员：%1（%2）").arg(m_dm.operatorName(), m_dm.operatorNumber()));
    m_global.strws = QStringLiteral("2");
    if (m_global.strautobf.isEmpty())
        m_global.strautobf = QDir(ProgramPaths::dir()).filePath(QStringLiteral("data"));
    if (m_help)
        m_help->setBackupDir(m_global.strautobf);
    m_global.save();
    if (m_noticeText) {
        m_notice->setText(m_noticeText());
        m_notice->setVisible(!m_notice->text().isEmpty());
    }

    QTimer::singleShot(500, this, [this] { setWindowState(windowState() | Qt::WindowMaximized); });
    return true;
}

void TFormmain::setLoginNotice(std::function<QString()> text, std::function<void()> open)
{
    m_noticeText = std::move(text);
    connect(m_notice, &QPushButton::clicked, this, std::move(open));
}

void TFormmain::showNote(const QString &text)
{
    statusBar()->showMessage(text, 5000);
}

GuideWindow *TFormmain::showGuide(const QString &pageCaption)
{
    if (!m_guide) {
        auto *guide = new GuideWindow(this);
        if (!guide->load()) {
            delete guide;
            m_prompter.warn(QStringLiteral("找不到使用指南：%1").arg(QDir::toNativeSeparators(GuideWindow::guideFile())));
            return nullptr;
        }
        m_guide = guide;
    }
    m_guide->show();
    m_guide->raise();
    m_guide->activateWindow();
    m_guide->showSection(pageCaption);
    return m_guide;
}

void TFormmain::pageChanged(int index)
{
    // The keys of a page act where the focus is: it goes into the page shown.
    if (QWidget *shown = m_pages->widget(index); shown && !shown->isAncestorOf(QApplication::focusWidget())) {
        for (QWidget *w = shown->nextInFocusChain(); w && w != shown; w = w->nextInFocusChain()) {
            if (shown->isAncestorOf(w) && w->isVisibleTo(shown) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
    if (m_programTurn)
        return;
    if (FramePage *p = page(index))
        p->pageShown();
}

void TFormmain::closeEvent(QCloseEvent *event)
{
    // Nothing that fails here may keep the window open; a failure is logged.
    try {
        QStringList notes;
        for (int i = 0; i < m_pages->count(); ++i) {
            if (FramePage *p = page(i)) {
                if (const QString note = p->closingNote(); !note.isEmpty())
                    notes << note;
            }
        }
        if (!notes.isEmpty())
            m_prompter.info(notes.join(QLatin1Char('\n')));
        if (m_dm.isConnected() && m_beforeDisconnect) {
            try {
                m_beforeDisconnect();
            } catch (const QuvoError &e) {
                qWarning("Closing: %s", qPrintable(e.message()));
            }
        }
        m_dm.closeConnection();
        if (m_autoBackup && m_help)
            m_autoBackup(m_help->backupDir());
    } catch (const std::exception &e) {
        qWarning("Closing: %s", e.what());
    }
    event->accept();
}
