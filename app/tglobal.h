#pragma once

#include <QHash>
#include <QString>

// The settings object: the text values kept in the ini file beside the program (s_keys).
// Loaded once when created, written whole by save() and once more when destroyed.
// Options are on exactly when their value is "Y".
class TGlobal {
public:
    explicit TGlobal(const QString &iniFile);
    ~TGlobal();
    TGlobal(const TGlobal &) = delete;
    TGlobal &operator=(const TGlobal &) = delete;

    void load();
    // Writes every key; a file that cannot be written is left as it was (false).
    bool save() const;
    const QString &fileName() const { return m_file; }

    static bool isOn(const QString &value) { return value == QLatin1String("Y"); }

    // The values with behaviour, read where they act.
    bool stockCheckOn() const { return isOn(str_kc); }
    bool customerPricesOn() const { return isOn(strjyjg); }
    bool printAfterSave() const { return isOn(strdyf); }
    bool quickEntryOn() const { return isOn(strkslr); }
    bool batchRequired() const { return isOn(strphbt); }
    bool soonestExpiryFirst() const { return isOn(strjxqxc); }
    bool gspControlOn() const { return isOn(strgspkz); }
    bool gspRecordsOn() const { return isOn(strgspjl); }
    bool dutiesSeparated() const { return isOn(strzlfl); }
    // Days ahead in which a licence is named at login; 30 when the value is
    // not a number of zero or more.
    int licenceWarningDays() const;
    // Places a line amount is rounded to; 2 when the value is not a number.
    int amountDecimals() const;
    // The near-expiry warning period in days; 180 when the value is not a
    // number of zero or more.
    int nearExpiryDays() const;
    // How many automatic backup copies are kept: 30 when the value is not a
    // number of zero or more; 0 keeps all.
    int automaticCopiesKept() const;
    // "GSP记录保存年限": the years a bill and its GSP records are kept from
    // clearing; at least 5 (5 when the value is not a number).
    int recordYears() const;

    // A key of our section that is not one of ours (the database
    // engine's, say): read from the file, kept in it as it stands, never
    // written by the program. Empty when absent.
    QString extra(const QString &key) const { return m_extra.value(key.toLower()); }

    // The keys, one per member, in the file's order.

    QString str_zg; // kept as found; nothing uses it
    QString str_kj; // kept as found; nothing uses it
    QString str_skr; // the handler (经手人) last used
    QString str_bt; // kept as found; nothing uses it
    QString str_qy; // kept as found; nothing uses it
    QString strdyf; // "Y": print the bill at once after saving it (see printAfterSave())
    QString strdyfs1; // kept as found; nothing uses it
    QString strdyfs2; // kept as found; nothing uses it
    QString str_gsmc; // the company name printed on bills
    QString str_gsdh; // the company telephone printed on bills
    QString str_gsdz; // the company address printed on bills
    QString str_ywy; // the salesman (业务员) last used
    QString str_kc; // "Y": refuse an outbound line beyond the stock (see stockCheckOn())
    QString strws; // decimal places of a line amount (see amountDecimals())
    QString strdyhs; // lines per printed sheet
    QString stra2; // paper layout: "Y" thirds, "k" three lines on A4, else halves
    QString strqyjy; // shown by a hidden option; nothing depends on it
    QString strjyjg; // "Y": remember each customer's last sale price (see customerPricesOn())
    QString strautobf; // the folder of the automatic backup at closing
    QString strjczy; // the operator number the login offers
    QString strjxqts; // days ahead in which an expiry date is near (see nearExpiryDays())
    QString strbfts; // automatic backup copies kept (see automaticCopiesKept())
    QString strkslr; // "Y": a picked product goes straight to its quantity (see quickEntryOn())
    QString strphbt; // "Y": a line needs its batch and expiry date (see batchRequired())
    QString strjxqxc; // "Y": the product picker offers a product's soonest-expiring batch first (see soonestExpiryFirst())
    QString strgspkz; // "Y": bills refused on the quality base data (see gspControlOn())
    QString strgspjl; // "Y": inspection on arrival, review at dispatch, reasons for changes (see gspRecordsOn())
    QString strzzyjts; // days ahead in which a licence expires soon (see licenceWarningDays())
    QString strzzbts; // the day ("yyyy-MM-dd") the licence warning was silenced for
    QString strgspnx; // years bills and GSP records are kept from clearing (see recordYears())
    QString strzlfl; // "Y": who saved a bill does not inspect or review it (see dutiesSeparated())

private:
    struct Key {
        const char *name;
        QString TGlobal::*member;
        const char *defaultValue;
    };
    static const Key s_keys[31];

    QString m_file;
    QHash<QString, QString> m_extra; // by lower-case key
};
