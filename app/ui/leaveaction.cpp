#include "leaveaction.h"

#include <QEvent>
#include <QWidget>

namespace {

class LeaveFilter : public QObject {
public:
    LeaveFilter(QObject *parent, std::function<void()> action)
        : QObject(parent)
        , m_action(std::move(action))
    {
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut)
            m_action();
        return false;
    }

private:
    std::function<void()> m_action;
};

} // namespace

void onLeave(QWidget *field, std::function<void()> action)
{
    field->installEventFilter(new LeaveFilter(field, std::move(action)));
}
