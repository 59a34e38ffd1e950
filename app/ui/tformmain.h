#pragma once

#include <QMainWindow>
#include <functional>

class FramePage;
class GuideWindow;
class HelpPage;
class Prompter;
class QLabel;
class QTabWidget;
class TDemoDM;
class TGlobal;

// The main window: ten pages, the start-up after the login, and closing.
class TFormmain : public QMainWindow {
    Q_OBJECT
public:
    static const QString kTitle; // "Quvo医疗器械进销存财务管理系统单机版"
    static const QString kSupportPhone;

    TFormmain(TGlobal &global, TDemoDM &dm, Prompter &prompter, QWidget *parent = nullptr);

    // Pages in the order they are added; the help page is one of them.
    void addPage(FramePage *page);
    void setHelpPage(HelpPage *page);
    // Run when the main window closes, with the automatic backup folder of the help page.
    void setAutoBackup(std::function<void(const QString &folder)> backup) { m_autoBackup = std::move(backup); }
    // Run at closing while the database is still connected (the log's head
    // written down outside the database); a QuvoError it throws is only noted.
    void setBeforeDisconnect(std::function<void()> record) { m_beforeDisconnect = std::move(record); }

    // Log in and prepare every page. False when the program must end
    // (login failed or left, or "data error").
    // `login` shows the login and says whether an operator logged in.
    bool startUp(const std::function<bool()> &login);

    QTabWidget *pages() const { return m_pages; }
    // After the login: a line of `text` in the status bar (the batches near
    // expiry), whose click runs `open`.
    void setLoginNotice(std::function<QString()> text, std::function<void()> open);
    // A passing note in the status bar ("单据…已保存"): no box to click away.
    void showNote(const QString &text);
    FramePage *page(int index) const;
    // The menu "质量管理" of the menu bar (made when first asked for): the GSP
    // record lists and the quality lock and recall windows.
    class QMenu *qualityMenu();
    // The user's guide at the section of the page with this caption (the start
    // when empty); null, after saying so, when the guide file is missing.
    GuideWindow *showGuide(const QString &pageCaption);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void pageChanged(int index);

    TGlobal &m_global;
    TDemoDM &m_dm;
    Prompter &m_prompter;
    QTabWidget *m_pages;
    HelpPage *m_help = nullptr;
    GuideWindow *m_guide = nullptr;
    QLabel *m_operator;
    std::function<void(const QString &)> m_autoBackup;
    std::function<void()> m_beforeDisconnect;
    std::function<QString()> m_noticeText;
    class QPushButton *m_notice;
    bool m_programTurn = false;
};
