#pragma once

#include <QString>

// The settings object: twenty text values kept in the ini file beside the program.
// Loaded once when created, written whole by save() and once more when destroyed.
// Options are on exactly when their value is "Y".
class TGlobal {
public:
    explicit TGlobal(const QString &iniFile);
    ~TGlobal();
    TGlobal(const TGlobal &) = delete;
    TGlobal &operator=(const TGlobal &) = delete;

    void load();
    // Writes every key; a file that cannot be written is left as it was.
    void save() const;
    const QString &fileName() const { return m_file; }

    static bool isOn(const QString &value) { return value == QLatin1String("Y"); }

    QString str_zg;
    QString str_kj;
    QString str_skr;
    QString str_bt;
    QString str_qy;
    QString strdyf;
    QString strdyfs1;
    QString strdyfs2;
    QString str_gsmc;
    QString str_gsdh;
    QString str_gsdz;
    QString str_ywy;
    QString str_kc;
    QString strws;
    QString strdyhs;
    QString stra2;
    QString strqyjy;
    QString strjyjg;
    QString strautobf;
    QString strjczy;

private:
    struct Key {
        const char *name;
        QString TGlobal::*member;
        const char *defaultValue;
    };
    static const Key s_keys[20];

    QString m_file;
};
