#pragma once

#include <QString>
#include <QtGlobal>

// What a long operation tells the window while it runs: how far it is (a
// value from 0 to a maximum: bytes copied, rows done) and whether the user
// asked it to stop. Operations take one; Progress::none() ignores everything
// and never cancels, for callers without a window.
class Progress {
public:
    virtual ~Progress() = default;

    virtual void setLabel(const QString &) { }
    virtual void setRange(qint64) { }
    virtual void setValue(qint64) { }
    // Still at work on the same step (a long statement): the window stays painted.
    virtual void pulse() { }
    virtual bool wasCancelled() const { return false; }
    // The work is over (done, cancelled or failed): the window goes before the closing message.
    virtual void finish() { }

    static Progress &none();
};

// One stretch of another progress: this part's values 0..its maximum fill
// [from, from + span] of the whole, so steps of one operation (a check, then
// two copies) move one bar from start to end.
class ProgressPart : public Progress {
public:
    ProgressPart(Progress &whole, qint64 from, qint64 span)
        : m_whole(whole)
        , m_from(from)
        , m_span(span)
    {
    }
    void setLabel(const QString &text) override { m_whole.setLabel(text); }
    void setRange(qint64 maximum) override { m_maximum = maximum; }
    void setValue(qint64 value) override;
    void pulse() override { m_whole.pulse(); }
    bool wasCancelled() const override { return m_whole.wasCancelled(); }
    void finish() override { m_whole.finish(); }

private:
    Progress &m_whole;
    qint64 m_from;
    qint64 m_span;
    qint64 m_maximum = 0;
};
