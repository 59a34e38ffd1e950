#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QLineEdit;

// The batch fields of the entry page (maker, batch, production and expiry
// dates, approval number, dosage form) belong to the product they were filled
// for: they are carried to the next line of that product only. The page says
// where they came from each time it fills them (a line: the product lookup, a
// scan, a draft line, the line just confirmed; a saved bill shown by
// browsing); whatever else changes them is the user's typing, which makes them
// belong to the product in the name and specification fields.
// When the user types another name or specification than the product they
// belong to (checked as either field is left, and before a line is confirmed),
// they are emptied.
class BatchCarry : public QObject {
    Q_OBJECT
public:
    enum class Source {
        None, // empty, or typed before the line has its product: the line's own
        Typed,
        Line,
        Browsed,
    };

    // `batchFields` are watched for the user's changes; `empty` empties every
    // batch field (run quietly).
    BatchCarry(QLineEdit *name, QLineEdit *specification, const QList<QLineEdit *> &batchFields, std::function<void()> empty,
        QObject *parent = nullptr);

    // While one lives, changes of the batch fields are the page's, not the user's.
    class Quiet {
    public:
        explicit Quiet(BatchCarry &carry);
        ~Quiet();
        Quiet(const Quiet &) = delete;
        Quiet &operator=(const Quiet &) = delete;

    private:
        BatchCarry &m_carry;
        bool m_was;
    };

    // The page filled the batch fields for the product `name` / `specification`.
    void filledFor(const QString &name, const QString &specification, Source source);
    // Empties the batch fields (the expiry too).
    void empty();
    // When the product typed is not the one the batch fields belong to, empties them.
    void check();
    Source source() const { return m_source; }

private:
    void typedBatch();

    QLineEdit *m_name;
    QLineEdit *m_specification;
    std::function<void()> m_empty;
    Source m_source = Source::None;
    QString m_ownerName;
    QString m_ownerSpecification;
    bool m_productTyped = false; // name or specification typed since the fields were filled
    bool m_quiet = false;
};
