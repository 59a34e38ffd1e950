#include "messageboxprompter.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QWidget *parentWindow()
{
    QWidget *w = QApplication::activeModalWidget();
    return w ? w : QApplication::activeWindow();
}

} // namespace

void MessageBoxPrompter::info(const QString &text)
{
    QMessageBox::information(parentWindow(), QStringLiteral("提示"), text);
}

void MessageBoxPrompter::warn(const QString &text)
{
    QMessageBox::warning(parentWindow(), QStringLiteral("提示"), text);
}

bool MessageBoxPrompter::question(const QString &text, DefaultButton defaultButton)
{
    return QMessageBox::question(parentWindow(), QStringLiteral("询问"), text, QMessageBox::Yes | QMessageBox::No,
               defaultButton == DefaultButton::Yes ? QMessageBox::Yes : QMessageBox::No)
        == QMessageBox::Yes;
}

bool MessageBoxPrompter::askTitled(const QString &title, const QString &text, DefaultButton defaultButton)
{
    return QMessageBox::question(parentWindow(), title, text, QMessageBox::Yes | QMessageBox::No,
               defaultButton == DefaultButton::Yes ? QMessageBox::Yes : QMessageBox::No)
        == QMessageBox::Yes;
}
