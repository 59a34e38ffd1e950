#include "prompter.h"

#include <QApplication>
#include <QMessageBox>

namespace {
Prompter *g_prompter = nullptr;

QWidget *parentWindow()
{
    QWidget *w = QApplication::activeModalWidget();
    return w ? w : QApplication::activeWindow();
}
} // namespace

Prompter &Prompter::instance()
{
    static MessageBoxPrompter standard;
    return g_prompter ? *g_prompter : standard;
}

void Prompter::setInstance(Prompter *prompter)
{
    g_prompter = prompter;
}

void MessageBoxPrompter::info(const QString &text)
{
    QMessageBox::information(parentWindow(), QStringLiteral("提示"), text);
}

void MessageBoxPrompter::warn(const QString &text)
{
    QMessageBox::warning(parentWindow(), QStringLiteral("提示"), text);
}

bool MessageBoxPrompter::ask(const QString &text)
{
    return QMessageBox::question(parentWindow(), QStringLiteral("询问"), text, QMessageBox::Yes | QMessageBox::No,
               QMessageBox::Yes)
        == QMessageBox::Yes;
}
