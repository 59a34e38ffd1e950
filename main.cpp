#include <QApplication>

#include "quvo.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return runQuvo(app);
}
