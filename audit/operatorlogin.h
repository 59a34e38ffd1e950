#pragma once

#include <QDateTime>
#include <QString>

class TDemoDM;

// The check behind the login dialog's "确定", without widgets: who the typed
// number and password are, how long a number guessed at too often must wait,
// and the super user's default password that must be changed at once.
namespace OperatorLogin {

// After this many failures in a row for one number, each further try waits.
constexpr int kFailuresBeforeWait = 5;
constexpr int kWaitSeconds = 30;
// The password of "005" in a new database.
inline const QString kDefaultPassword = QStringLiteral("1234");

struct Outcome {
    enum Kind { Accepted, Refused, Waiting };
    Kind kind = Refused;
    QString number; // the operator's number as the staff table keeps it
    QString name;
    int waitSeconds = 0; // Waiting: how long still
    bool mustChangePassword = false; // "005" still on the default password
    int failuresBefore = 0; // failures in a row of this number before the try
};

// Compares the typed number with the staff numbers in their normalised forms
// (letter case ignored) and the password with the stored hash. Every failure
// is logged (under the operator's number when it names one); after
// kFailuresBeforeWait of them in a row a try within kWaitSeconds of the last
// is not checked at all. A good password kept with fewer rounds than new ones
// take is hashed again at once.
Outcome attempt(TDemoDM &dm, const QString &typedNumber, const QString &password);

// Makes the accepted operator the current one and logs the login: with the
// session's first change, or at once when failures came before it.
void logIn(TDemoDM &dm, const Outcome &accepted);

// "连续输错5次，请等候30秒再试（还需28秒）。" with the seconds still to wait.
QString waitText(int seconds);

// Whether "005" still has the default password.
bool superUserOnDefaultPassword(TDemoDM &dm);

// Sets the logged-in operator's own password (logged). Throws QuvoError.
void setOwnPassword(TDemoDM &dm, const QString &password);

// The time the waits are measured by; tests put a clock of their own in place.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const;

    static Clock &instance();
    static Clock *installed();
    static void setInstance(Clock *clock);
};

} // namespace OperatorLogin
