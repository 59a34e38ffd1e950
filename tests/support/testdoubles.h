#pragma once

#include "prompter.h"
#include "seams.h"

#include <QDialog>
#include <QHash>
#include <QStringList>
#include <functional>

// Test doubles of the program's seams. Put them in place with SeamScope.

// Runs modal dialogs without blocking: the handler registered for the dialog's
// object name (else `onAny`) fills it and may accept it; the dialog's result
// is returned (Rejected unless a handler accepted it).
class DialogScript : public ModalRunner {
public:
    QHash<QString, std::function<void(QDialog &)>> handlers;
    std::function<void(QDialog &)> onAny;
    QStringList seen; // object names, in the order shown

    int run(QDialog &dialog) override
    {
        seen << dialog.objectName();
        if (auto h = handlers.value(dialog.objectName()))
            h(dialog);
        else if (onAny)
            onAny(dialog);
        return dialog.result();
    }
    int runs() const { return static_cast<int>(seen.size()); }
};

// Answers every file dialog with a fixed path.
class FixedFileDialogs : public FileDialogs {
public:
    QString name;
    int asked = 0;

    QString folder; // where the last dialog opened
    QString hidden; // what the last openFileHiding() left out
    QString openFile(QWidget *, const QString &, const QString &dir, const QString &) override
    {
        folder = dir;
        return answer();
    }
    QString openFileHiding(QWidget *, const QString &, const QString &dir, const QString &, const QString &hide) override
    {
        folder = dir;
        hidden = hide;
        return answer();
    }
    QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return answer(); }
    QString directory(QWidget *, const QString &, const QString &) override { return answer(); }

private:
    QString answer()
    {
        ++asked;
        return name;
    }
};

// Remembers what would have been opened on the desktop.
class RecordingLauncher : public DesktopLauncher {
public:
    QStringList opened;
    bool answer = true;

    bool open(const QString &path) override
    {
        opened << path;
        return answer;
    }
};

// Answers every question Yes and keeps every text shown.
class YesPrompter : public Prompter {
public:
    QStringList shown;
    void info(const QString &text) override { shown << text; }
    void warn(const QString &text) override { shown << text; }
    bool question(const QString &text, DefaultButton) override
    {
        shown << text;
        return true;
    }
};
