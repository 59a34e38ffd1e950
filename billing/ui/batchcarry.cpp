#include "batchcarry.h"

#include <QLineEdit>

BatchCarry::BatchCarry(QLineEdit *name, QLineEdit *specification, const QList<QLineEdit *> &batchFields,
    std::function<void()> empty, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_specification(specification)
    , m_empty(std::move(empty))
{
    for (QLineEdit *product : { name, specification }) {
        connect(product, &QLineEdit::textEdited, this, [this] { m_productTyped = true; });
        connect(product, &QLineEdit::editingFinished, this, &BatchCarry::check);
    }
    // textChanged, not textEdited: a date picked with ">>>" is the user's too.
    for (QLineEdit *field : batchFields)
        connect(field, &QLineEdit::textChanged, this, [this] {
            if (!m_quiet)
                typedBatch();
        });
}

BatchCarry::Quiet::Quiet(BatchCarry &carry)
    : m_carry(carry)
    , m_was(carry.m_quiet)
{
    carry.m_quiet = true;
}

BatchCarry::Quiet::~Quiet()
{
    m_carry.m_quiet = m_was;
}

void BatchCarry::filledFor(const QString &name, const QString &specification, Source source)
{
    m_source = source;
    m_ownerName = name;
    m_ownerSpecification = specification;
    m_productTyped = false;
}

void BatchCarry::empty()
{
    Quiet quiet(*this);
    m_empty();
    filledFor(QString(), QString(), Source::None);
}

void BatchCarry::typedBatch()
{
    // Typed for the product in the fields; before it has one, for the line's product to come.
    const bool hasProduct = !m_name->text().isEmpty() && !m_specification->text().isEmpty();
    const bool productTyped = m_productTyped;
    filledFor(hasProduct ? m_name->text() : QString(), hasProduct ? m_specification->text() : QString(),
        hasProduct ? Source::Typed : Source::None);
    m_productTyped = productTyped && !hasProduct;
}

void BatchCarry::check()
{
    // A product is known once it has both its name and its specification.
    if (!m_productTyped || m_name->text().isEmpty() || m_specification->text().isEmpty())
        return;
    m_productTyped = false;
    if (m_source == Source::None) {
        filledFor(m_name->text(), m_specification->text(), Source::Typed);
        return;
    }
    if (m_name->text() != m_ownerName || m_specification->text() != m_ownerSpecification)
        empty();
}
