#pragma once

class QCoreApplication;

// Qt's own texts in Chinese: the buttons of message boxes ("是", "否", "确定"),
// the file and print dialogs, the calendar. Loads qtbase_zh_CN.qm from the
// program folder's "translations" folder or from Qt's (Debian package
// qt6-translations-l10n). Installs it once per application; returns false when
// no translation was found, and the texts stay English.
bool installQtTranslations(QCoreApplication &app);
